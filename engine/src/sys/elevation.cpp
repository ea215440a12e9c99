#include "sys/elevation.h"

#include "sys/env.h"

UserRightsSource user_rights_source(const DesktopUserReading& reading) {
    if (!reading.elevated) return UserRightsSource::Ours;
    constexpr uint32_t elevation_type_full = 2;
    const bool split = reading.elevation_type == elevation_type_full;
    switch (reading.shell) {
        case ShellToken::Read:
            // The desktop's programs run elevated: they have these rights already.
            if (reading.shell_elevated) return UserRightsSource::Ours;
            if (!reading.shell_same_account) return UserRightsSource::Shell;
            return split ? UserRightsSource::Linked : UserRightsSource::Shell;
        case ShellToken::Unreadable: return UserRightsSource::Unknown;
        case ShellToken::None: break;
    }
    // No shell to ask: the split token's own lower rights, the best left to know.
    return split ? UserRightsSource::Linked : UserRightsSource::Unknown;
}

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
    if (!reading.file) return reading.user_may_add ? PlaceVerdict::Use : PlaceVerdict::BeyondUser;
    if (!plain_file(*reading.file) || !reading.file_in_folder) return PlaceVerdict::Link;
    return reading.user_may_write ? PlaceVerdict::Use : PlaceVerdict::BeyondUser;
}
