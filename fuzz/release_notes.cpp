// Release notes as plain text: no code marks, no leading, trailing or doubled blank lines.
#include "settings/update_section.h"

#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = release_notes_text(fuzz_text(data, size));
    fuzz_check(text.find('`') == std::string::npos, "no code marks");
    fuzz_check(text.find("\n\n\n") == std::string::npos, "blank lines collapse to one");
    fuzz_check(!text.starts_with('\n') && !text.ends_with('\n'), "no blank line leads or ends");
    return 0;
}
