#include "sys/program_file.h"

#include <utility>

bool user_may_change_program(std::optional<uint32_t> file_granted, std::optional<uint32_t> folder_granted) {
    if (!file_granted || !folder_granted) return true;
    constexpr uint32_t security = right_write_dac | right_write_owner;
    constexpr uint32_t file_changes = right_write_data | right_append_data | security;
    constexpr uint32_t folder_changes = right_write_data | right_append_data | right_delete_child | security;
    return (*file_granted & file_changes) != 0 || (*folder_granted & folder_changes) != 0;
}

HeldProgramFile::HeldProgramFile(HeldProgramFile&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), reading_(std::move(other.reading_)) {}

HeldProgramFile& HeldProgramFile::operator=(HeldProgramFile&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, -1);
        reading_ = std::move(other.reading_);
    }
    return *this;
}

bool same_identity(const FileIdentity& a, const FileIdentity& b) {
    return a.volume == b.volume && a.id_high == b.id_high && a.id_low == b.id_low;
}
