// A temporary sibling's name from a folder listing: the writer read from a name has a stem that
// starts the name, and a sibling named for that writer reads back the same writer.
#include "sys/env.h"
#include "sys/files.h"

#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view name = fuzz_text(data, size);
    const std::optional<SiblingWriter> writer = sibling_writer(name);
    if (!writer) return 0;
    fuzz_check(name.starts_with(writer->stem), "the stem starts the name");
    // A listing's names hold no folder separators.
    if (writer->stem.find_first_of(path_separators()) != std::string_view::npos) return 0;
    const std::string file = std::string(writer->stem) + ".txt";
    const std::string sibling = writer_sibling_name(file, writer->process, 7);
    const std::optional<SiblingWriter> back = sibling_writer(sibling);
    fuzz_check(back && back->stem == writer->stem && back->process == writer->process, "the writer reads back");
    return 0;
}
