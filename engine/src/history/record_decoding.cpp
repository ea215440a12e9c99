// A history definition record taken apart (see record_decoding.h).
#include "history/record_decoding.h"

#include <cstring>

namespace {

// True when every byte is below 0x80, looked at eight at a time.
bool is_ascii(std::string_view bytes) {
    size_t at = 0;
    uint64_t high = 0;
    for (; at + 8 <= bytes.size(); at += 8) {
        uint64_t word;
        std::memcpy(&word, bytes.data() + at, 8);
        high |= word;
    }
    for (; at < bytes.size(); ++at) high |= static_cast<unsigned char>(bytes[at]);
    return (high & 0x8080'8080'8080'8080u) == 0;
}

}  // namespace

bool decode_history_definition(std::string_view payload, HistoryDefinition& definition) {
    HistoryFieldCursor in(payload);
    const uint32_t id = in.u32();
    // Texts in a stretch of plain ASCII are valid: one pass over it replaces a check per text.
    const bool ascii = is_ascii(payload.substr(payload.size() - in.left()));
    const std::string_view key = in.text(ascii);
    const std::string_view name = in.text(ascii);
    const std::string_view path = in.text(ascii);
    if (!in.ok()) return false;
    definition.id = id;
    definition.key = key;
    definition.name = name;
    if (path.empty()) definition.path.reset();
    else if (path == "=") definition.path = key;
    else definition.path = path;
    return true;
}
