// settings.txt: whatever the bytes, every setting holds an accepted value, and the written
// file, also written over the file read (keeping its other lines), reads back to the same
// settings, or to the changed ones after a change.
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
    const std::string kept = settings_text(settings, fuzz_text(data, size));
    Settings over;
    apply_settings_text(kept, over);
    fuzz_check(over == settings, "written over the file it was read from, it reads back the same");
    fuzz_check(settings_text(settings, kept) == kept, "and writing it again changes nothing");
    Settings changed = settings;
    changed.keep_running = !changed.keep_running;
    changed.updates = changed.updates == UpdatesMode::Never ? UpdatesMode::Auto : UpdatesMode::Never;
    Settings changed_again;
    apply_settings_text(settings_text(changed, fuzz_text(data, size)), changed_again);
    fuzz_check(changed_again == changed, "a setting changed over the file reads back changed");
    return 0;
}
