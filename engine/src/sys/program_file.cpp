/*
 * Platform-neutral rules over program files: whether the user's lower rights let them change what
 * starts, which identity to keep when a program ends, and how identities are compared. It also has
 * HeldProgramFile's moves, which pass the open handle on so that only one object closes it.
 */
#include "sys/program_file.h"

#include <utility>

bool user_may_change_program(std::optional<UserAccess> file, std::optional<UserAccess> folder) {
    // Any unread access, or ownership of either, answers true, leaning toward treating the program
    // as changeable.
    if (!file || !folder || file->owned || folder->owned) return true;
    constexpr uint32_t security = right_write_dac | right_write_owner;
    constexpr uint32_t file_changes = right_write_data | right_append_data | security;
    constexpr uint32_t folder_changes = right_write_data | right_append_data | right_delete_child | security;
    return (file->granted & file_changes) != 0 || (folder->granted & folder_changes) != 0;
}

std::optional<FileIdentity> ended_program_file(const std::optional<FileIdentity>& running,
                                               const std::optional<FileIdentity>& at_path) {
    if (!running || !at_path || !same_identity(*running, *at_path)) return std::nullopt;
    return at_path;
}

HeldProgramFile::HeldProgramFile(HeldProgramFile&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), reading_(std::move(other.reading_)) {}

HeldProgramFile& HeldProgramFile::operator=(HeldProgramFile&& other) noexcept {
    if (this != &other) {
        close();
        // The old handle is closed first, and the source is left at -1 so its destructor closes
        // nothing.
        handle_ = std::exchange(other.handle_, -1);
        reading_ = std::move(other.reading_);
    }
    return *this;
}

bool same_identity(const FileIdentity& a, const FileIdentity& b) {
    // Size and last write are left out, so a file rewritten in place still matches.
    return a.volume == b.volume && a.id_high == b.id_high && a.id_low == b.id_low;
}
