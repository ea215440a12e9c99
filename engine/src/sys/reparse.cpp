#include "sys/reparse.h"

#include "sys/files.h"

bool is_name_surrogate(uint32_t tag) { return (tag & 0x20000000u) != 0; }

bool is_link_name(uint32_t attributes, uint32_t reparse_tag) {
    return (attributes & file_attribute_reparse_point) != 0 && is_name_surrogate(reparse_tag);
}

HeldFolder& HeldFolder::operator=(HeldFolder&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = other.handle_;
        other.handle_ = -1;
    }
    return *this;
}
