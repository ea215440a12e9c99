/*
 * Turns EvtRender's UTF-16 output into UTF-8: 10 bytes give 5 units, one fewer if the last is NUL.
 */
#include "sys/events.h"

#include <algorithm>

#include "base/wide.h"

std::string rendered_xml(std::span<const char16_t> buffer, uint32_t used_bytes) {
    size_t units = std::min<size_t>(used_bytes / 2, buffer.size());
    if (units > 0 && buffer[units - 1] == 0) --units;
    return utf16_to_utf8(std::u16string_view(buffer.data(), units));
}
