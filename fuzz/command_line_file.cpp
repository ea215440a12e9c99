// The program file of a startup command line: whatever the text, a file given is a piece of the
// command (expansion is left out here: the text stays as it is).
#include "startup/startup_list.h"

#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text = fuzz_text(data, size);
    const std::optional<std::string> file =
        command_line_file(text, [](const std::string& t) { return std::optional<std::string>(t); });
    if (file) fuzz_check(text.find(*file) != std::string_view::npos, "the file is a piece of the command");
    return 0;
}
