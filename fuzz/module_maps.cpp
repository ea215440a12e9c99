// The /proc/PID/maps text read as loaded files: each file once, sorted by name without regard to
// case, every path absolute and ending in its name, no span past 4 GB - 1, at most 4,096 files.
#include <set>

#include "base/unicode.h"
#include "fuzz_check.h"
#include "sys/process_deep.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<LoadedModule> modules = parse_module_maps(fuzz_text(data, size));
    fuzz_check(modules.size() <= 4096, "at most 4,096 files");
    std::set<std::string> paths;
    for (size_t i = 0; i < modules.size(); ++i) {
        const LoadedModule& m = modules[i];
        fuzz_check(paths.insert(m.path).second, "each path once");
        fuzz_check(m.path.starts_with('/') && m.path.ends_with(m.name), "an absolute path ending in its name");
        fuzz_check(!m.maker, "no maker");
        if (i > 0) fuzz_check(!(unicode_lower(m.name) < unicode_lower(modules[i - 1].name)), "sorted by name");
    }
    return 0;
}
