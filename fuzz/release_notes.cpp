// Release notes as plain text: no code marks, no leading, trailing or doubled blank lines. Their
// notes page is empty or an https address with no white space or control characters, found in
// the notes.
#include "settings/update_section.h"

#include "base/unicode.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = release_notes_text(fuzz_text(data, size));
    fuzz_check(text.find('`') == std::string::npos, "no code marks");
    fuzz_check(text.find("\n\n\n") == std::string::npos, "blank lines collapse to one");
    fuzz_check(!text.starts_with('\n') && !text.ends_with('\n'), "no blank line leads or ends");
    const std::string_view notes = fuzz_text(data, size);
    const std::string link = release_notes_link(notes);
    if (!link.empty()) {
        fuzz_check(link.size() > 8 && ascii_lower(link.substr(0, 8)) == "https://", "the link is https");
        for (char c : link) fuzz_check(static_cast<unsigned char>(c) > ' ' && c != '\x7f', "no blanks or controls");
        fuzz_check(notes.find(link) != std::string_view::npos, "the link comes from the notes");
    }
    return 0;
}
