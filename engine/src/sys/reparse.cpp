/*
 * Decides from readings already taken whether a name is a link or a plain file, and moves
 * HeldFolder's handle between objects.
 */
#include "sys/reparse.h"

// 0x20000000 is bit 29; the symlink tag 0xA000000C has it set, so a symlink counts as a surrogate.
bool is_name_surrogate(uint32_t tag) { return (tag & 0x20000000u) != 0; }

bool is_link_name(uint32_t attributes, uint32_t reparse_tag) {
    return (attributes & file_attribute_reparse_point) != 0 && is_name_surrogate(reparse_tag);
}

bool plain_file(const NameReading& reading) {
    constexpr uint32_t not_plain = file_attribute_folder | file_attribute_device;
    // No name at all is a file that another writer's rename took away meanwhile.
    return (reading.attributes & not_plain) == 0 && !is_link_name(reading.attributes, reading.reparse_tag) &&
           reading.links <= 1;
}

HeldFolder& HeldFolder::operator=(HeldFolder&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = other.handle_;
        other.handle_ = -1;
    }
    return *this;
}
