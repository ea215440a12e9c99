/*
 * Turns sensor statuses into the text of the --sensors driver line, and driver HRESULTs into
 * reason fragments. Each status function names its kind. For kinds that carry text, it wraps that
 * text with with_text around quoted_text, which walks it one UTF-8 character at a time through
 * next_char and escapes whatever prints rejects.
 */
#include "hardware/driver_status.h"

#include <fmt/format.h>


namespace {

// Decodes one UTF-8 character at text[at]; an invalid byte counts as U+FFFD of length 1.
char32_t next_char(std::string_view text, size_t& at) {
    // The lead byte's high bits give the length: under 0x80 is one byte, 110xxxxx two, 1110xxxx
    // three, 11110xxx four. Anything else, or a sequence running past the end, counts as one
    // invalid byte.
    const auto byte = static_cast<unsigned char>(text[at]);
    int length = byte < 0x80 ? 1 : (byte >> 5) == 6 ? 2 : (byte >> 4) == 14 ? 3 : (byte >> 3) == 30 ? 4 : 0;
    if (length == 0 || at + length > text.size()) {
        ++at;
        return 0xFFFD;
    }
    // The lead byte keeps 7 minus length payload bits. For example, C3 A9 gives (0xC3 & 0x1F) << 6
    // | (0xA9 & 0x3F) = 0xC0 | 0x29 = 0xE9.
    char32_t cp = length == 1 ? byte : byte & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        // A bad continuation byte consumes only the lead byte, so the next call starts at the byte
        // that broke the sequence.
        if ((next & 0xC0) != 0x80) {
            ++at;
            return 0xFFFD;
        }
        cp = (cp << 6) | (next & 0x3F);
    }
    at += length;
    return cp;
}

// Rejects control characters, a list of format and separator characters, surrogates, private-use
// characters and values beyond the Unicode range.
bool prints(char32_t cp) {
    if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) return false;
    if (cp == 0xAD || (cp >= 0x200B && cp <= 0x200F) || (cp >= 0x2028 && cp <= 0x202E) ||
        (cp >= 0x2060 && cp <= 0x206F) || cp == 0xFEFF || (cp >= 0xFFF9 && cp <= 0xFFFB))
        return false;
    if ((cp >= 0xD800 && cp <= 0xDFFF) || (cp >= 0xE000 && cp <= 0xF8FF) || cp > 0x10FFFF) return false;
    return true;
}

// With expanded, the inside goes on its own line, indented four spaces and followed by a comma, as
// in Failed( newline, four spaces, "x", newline ).
std::string with_text(std::string_view name, std::string_view inside, bool expanded) {
    if (expanded) return fmt::format("{}(\n    {},\n)", name, inside);
    return fmt::format("{}({})", name, inside);
}

}  // namespace

std::string quoted_text(std::string_view text) {
    std::string out = "\"";
    size_t at = 0;
    while (at < text.size()) {
        const size_t start = at;
        const char32_t cp = next_char(text, at);
        switch (cp) {
            // Here continue moves on to the next character and skips the checks below.
            case '"': out += "\\\""; continue;
            case '\\': out += "\\\\"; continue;
            case '\t': out += "\\t"; continue;
            case '\r': out += "\\r"; continue;
            case '\n': out += "\\n"; continue;
            case 0: out += "\\0"; continue;
            default: break;
        }
        // Only an invalid byte is written as the replacement character's UTF-8 bytes. A real
        // U+FFFD in the text is three bytes long, passes prints, and is copied as is.
        if (cp == 0xFFFD && at - start == 1 && static_cast<unsigned char>(text[start]) >= 0x80)
            out += "\xEF\xBF\xBD";
        else if (!prints(cp))
            out += fmt::format("\\u{{{:x}}}", static_cast<uint32_t>(cp));
        else
            out.append(text.substr(start, at - start));
    }
    out += '"';
    return out;
}

std::string driver_status_text(const DriverStatus& status, bool expanded) {
    switch (status.kind) {
        case DriverStatus::Kind::Unknown: return "Unknown";
        case DriverStatus::Kind::NotInstalled: return "NotInstalled";
        case DriverStatus::Kind::NeedsAdmin: return "NeedsAdmin";
        case DriverStatus::Kind::Ready: return "Ready";
        case DriverStatus::Kind::Refused: return with_text("Refused", quoted_text(status.reason), expanded);
    }
    // Reached only for a kind outside the enum; the same holds for the two functions below.
    return {};
}

std::string module_status_text(const ModuleStatus& status, bool expanded) {
    switch (status.kind) {
        case ModuleStatus::Kind::NotTried: return "NotTried";
        case ModuleStatus::Kind::Ready: return with_text("Ready", quoted_text(status.text), expanded);
        case ModuleStatus::Kind::NotCovered: return "NotCovered";
        case ModuleStatus::Kind::Failed: return with_text("Failed", quoted_text(status.text), expanded);
    }
    return {};
}

std::string superio_status_text(const SuperIoStatus& status, bool expanded) {
    switch (status.kind) {
        case SuperIoStatus::Kind::NotTried: return "NotTried";
        case SuperIoStatus::Kind::NoChip: return "NoChip";
        case SuperIoStatus::Kind::UnknownChip:
            // The chip ID is printed in decimal here, unlike the hex of the expert view's row.
            return with_text("UnknownChip", fmt::format("{}", status.chip_id), expanded);
        case SuperIoStatus::Kind::Found: return with_text("Found", quoted_text(status.text), expanded);
        case SuperIoStatus::Kind::Failed: return with_text("Failed", quoted_text(status.text), expanded);
    }
    return {};
}

// The value is unwrapped first, so 0xD0000022 becomes 0xC0000022 and reads "access was denied".
// Any value not listed is printed, unwrapped, as eight upper-case hex digits, as in "error
// 8000FFFF".
std::string driver_error_text(uint32_t hresult) {
    const uint32_t value = unwrap_ntstatus(hresult);
    switch (value) {
        case 0x80070002: case 0x80070003: return "its driver is not running";
        case 0x80070005: return "Windows refused access";
        case 0x80070032: case 0xC00000BB: return "it does not support this";
        case 0x80070057: case 0xC000000D: return "it refused the request";
        case 0xC0000022: return "access was denied";
        default: return fmt::format("error {:08X}", value);
    }
}
