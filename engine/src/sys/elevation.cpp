/*
 * Platform-free elevation rules: the admin kind from a rights source, the restart of this program
 * with a marker argument, and the verdict on a place about to be written.
 */
#include "sys/elevation.h"

#include "sys/env.h"

AdminKind admin_kind_of_source(bool elevated, UserRightsSource source) {
    if (!elevated) return AdminKind::None;
    return source == UserRightsSource::Ours ? AdminKind::Whole : AdminKind::Split;
}

AdminRestartResult restart_as_admin(const std::vector<std::string>& arguments) {
    const std::string program = program_file_path();
    if (program.empty()) return AdminRestartResult::Failed;
    std::vector<std::string> with_mark = arguments;
    with_mark.push_back("--asked-admin");
    return start_elevated(program, with_mark);
}

PlaceVerdict place_verdict(const PlaceReading& reading) {
    if (reading.folder_link) return PlaceVerdict::Link;
    // With no file at the name, only the folder's right to add a file counts; with one, a link or
    // a file found outside the folder is refused before its own write right is weighed.
    if (!reading.file) return reading.user_may_add ? PlaceVerdict::Use : PlaceVerdict::BeyondUser;
    if (!plain_file(*reading.file) || !reading.file_in_folder) return PlaceVerdict::Link;
    return reading.user_may_write ? PlaceVerdict::Use : PlaceVerdict::BeyondUser;
}
