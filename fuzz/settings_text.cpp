// settings.txt: whatever the bytes, every setting holds an accepted value, and the written
// file reads back to the same settings.
#include "settings/settings.h"
#include "settings/versions.h"

#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Settings settings;
    apply_settings_text(fuzz_text(data, size), settings);
    fuzz_check(settings.keep_days == 7 || settings.keep_days == 14 || settings.keep_days == 30, "keep_days is 7, 14 or 30");
    fuzz_check(settings.skip_version.empty() || parse_version_text(settings.skip_version) == settings.skip_version,
               "a skipped version is a valid version text");
    Settings again;
    apply_settings_text(settings_text(settings), again);
    fuzz_check(again == settings, "the written file reads back the same");
    return 0;
}
