#include "sys/desktop_user.h"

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
