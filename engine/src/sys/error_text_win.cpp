/*
 * Looks up Windows' message for a code, in the system's table first and in ntdll's second, each
 * squeezed to one line.
 */
#include "sys/error_text.h"

#include <array>

#include "sys/win.h"

namespace {

std::string message_from(DWORD flags, HMODULE module, uint32_t code) {
    std::array<wchar_t, 512> buffer{};
    // Inserts are ignored since no arguments are given; a message longer than the 512-unit buffer
    // fails and gives empty text.
    const DWORD got = FormatMessageW(flags | FORMAT_MESSAGE_IGNORE_INSERTS, module, code, 0, buffer.data(),
                                     static_cast<DWORD>(buffer.size()), nullptr);
    return got == 0 ? std::string() : squeeze_white_space(from_wide(std::wstring_view(buffer.data(), got)));
}

}  // namespace

std::string windows_error_text(uint32_t code) {
    std::string text = message_from(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, code);
    if (text.empty()) {
        if (HMODULE ntdll = GetModuleHandleW(L"ntdll.dll")) text = message_from(FORMAT_MESSAGE_FROM_HMODULE, ntdll, code);
    }
    return text;
}

std::string system_error_text(uint32_t code) {
    std::string text = windows_error_text(code);
    return text.empty() ? "error " + std::to_string(code) : text;
}
