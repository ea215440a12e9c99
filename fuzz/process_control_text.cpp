// A current folder read from another process's memory, and a Linux cpu list, fed any bytes:
// a folder is valid UTF-8 without NULs and never ends in a backslash unless it is a drive's root ("C:\");
// a cpu list never names a processor it does not spell out.
//
// Input: one byte choosing the reader, then its bytes.
#include "base/text.h"
#include "sys/process_control.h"

#include <cstring>
#include <memory>

#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const size_t n = size - 1;
    if (data[0] % 2 == 0) {
        const auto block = std::make_unique<std::byte[]>(n);
        if (n > 0) std::memcpy(block.get(), data + 1, n);
        const auto folder = current_folder_text(std::span<const std::byte>(block.get(), n));
        if (!folder) return 0;
        fuzz_check(!folder->empty(), "a folder is never empty");
        fuzz_check(valid_utf8(*folder) == *folder, "a folder is valid UTF-8");
        fuzz_check(folder->find('\0') == std::string::npos, "a folder holds no NUL");
        const bool drive_root = folder->size() == 3 && (*folder)[1] == ':' && (*folder)[2] == '\\';
        fuzz_check(folder->back() != '\\' || drive_root, "only a drive's root ends in a backslash");
    } else {
        const std::string_view text = fuzz_text(data + 1, n);
        const uint64_t mask = cpu_list_mask(text);
        if (text.find_first_of("0123456789") == std::string_view::npos)
            fuzz_check(mask == 0, "a list without a number names no processor");
    }
    return 0;
}
