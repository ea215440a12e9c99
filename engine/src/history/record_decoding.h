#pragma once
// How one record of a history file is taken apart: its framing and the fields of a definition
// or a sample (its check is in files.h). The record reader and the loader both decode through
// these, so both apply the same rules; the loader decodes straight into its own lists.

#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>

#include "base/text.h"

// The most entries a started, ended or entry list of one sample may hold.
constexpr uint32_t history_list_cap = 100'000;

// An app definition (tag 1).
struct HistoryDefinition {
    uint32_t id = 0;
    std::string_view key;
    std::string_view name;
    std::optional<std::string_view> path;  // "=" already turned into the key
};

// Reads the fields of one payload in order. The first field that is cut off or invalid makes
// every later read give 0 and ok() false, so a decoder checks once per group of fields.
class HistoryFieldCursor {
public:
    explicit HistoryFieldCursor(std::string_view payload)
        : p_(reinterpret_cast<const unsigned char*>(payload.data())), end_(p_ + payload.size()) {}

    bool ok() const { return ok_; }
    bool empty() const { return p_ == end_; }
    size_t left() const { return static_cast<size_t>(end_ - p_); }

    // Inlined everywhere: a call per field costs more than the field.
    [[gnu::always_inline]] uint64_t varint() {
        if (p_ != end_ && *p_ < 0x80) [[likely]]
            return *p_++;
        // Memory and rate fields mostly take two or three bytes.
        if (end_ - p_ >= 2 && p_[1] < 0x80) {
            const uint64_t value = (p_[0] & 0x7Fu) | (uint64_t{p_[1]} << 7);
            p_ += 2;
            return value;
        }
        if (end_ - p_ >= 3 && p_[1] >= 0x80 && p_[2] < 0x80) {
            const uint64_t value = (p_[0] & 0x7Fu) | (uint64_t{p_[1] & 0x7Fu} << 7) | (uint64_t{p_[2]} << 14);
            p_ += 3;
            return value;
        }
        return varint_long();
    }
    [[gnu::always_inline]] uint32_t u32() {
        const uint64_t value = varint();
        if (value > 0xFFFF'FFFFu) [[unlikely]]
            fail();
        return static_cast<uint32_t>(value);
    }
    // known_valid: the caller has found every byte of the payload to be valid UTF-8 already.
    std::string_view text(bool known_valid) {
        const uint64_t length = varint();
        if (!ok_ || length > left()) return fail(), std::string_view();
        const std::string_view value(reinterpret_cast<const char*>(p_), static_cast<size_t>(length));
        if (!known_valid && !is_valid_utf8(value)) return fail(), std::string_view();
        p_ += length;
        return value;
    }

private:
    // Byte by byte: at most ten bytes, bits above bit 63 dropped. Out of line, and apart from
    // the cursor: a call that took the cursor's address would keep the cursor in memory rather
    // than in registers for the whole payload, and each field would wait on the last one's store.
    struct LongField {
        uint64_t value = 0;
        const unsigned char* next = nullptr;  // null when the field is cut off or invalid
    };
    [[gnu::noinline]] static LongField read_long(const unsigned char* p, const unsigned char* end) {
        uint64_t value = 0;
        for (size_t i = 0; i < 10 && p + i != end; ++i) {
            const unsigned char byte = p[i];
            value |= static_cast<uint64_t>(byte & 0x7F) << (7 * i);
            if (!(byte & 0x80)) return {value, p + i + 1};
        }
        return {};
    }
    [[gnu::always_inline]] uint64_t varint_long() {
        const LongField field = read_long(p_, end_);
        if (!field.next) [[unlikely]]
            return fail(), 0;
        p_ = field.next;
        return field.value;
    }
    void fail() {
        ok_ = false;
        p_ = end_;
    }

    const unsigned char* p_;
    const unsigned char* end_;
    bool ok_ = true;
};

// One record's framing: tag, payload and the two check bytes after it.
struct HistoryFrame {
    uint8_t tag = 0;
    std::string_view payload;
    uint16_t check = 0;
    size_t size = 0;  // of the whole record, check included
};

// The record at `at` of a file's bytes; false when its framing is cut off or invalid. Inlined:
// it runs for every record of a load.
[[gnu::always_inline]] inline bool read_history_frame(std::string_view file, size_t at, HistoryFrame& frame) {
    // A longer length field is refused above this, so a damaged length cannot claim the file.
    constexpr uint64_t longest_multi_byte_length = 1'048'576;
    const size_t rest = file.size() - at;
    if (at > file.size() || rest < 2) return false;
    const char* record = file.data() + at;
    HistoryFieldCursor in(std::string_view(record + 1, rest - 1));
    const uint64_t length = in.varint();
    const size_t left = in.left();
    const size_t length_bytes = rest - 1 - left;
    if (!in.ok() || (length_bytes > 1 && length > longest_multi_byte_length) || length > left || left - length < 2)
        return false;
    const size_t framed = 1 + length_bytes + static_cast<size_t>(length);
    frame.tag = static_cast<uint8_t>(record[0]);
    frame.payload = std::string_view(record + 1 + length_bytes, static_cast<size_t>(length));
    frame.check = static_cast<uint16_t>(static_cast<unsigned char>(record[framed]) |
                                        (static_cast<unsigned char>(record[framed + 1]) << 8));
    frame.size = framed + 2;
    return true;
}

// Decodes a definition's payload; false when it is invalid. The views point into payload.
bool decode_history_definition(std::string_view payload, HistoryDefinition& definition);

// Scaling the stored codes back.

// A share field: capped at 10,000, then back to 0..1. Looked up: a division per field is a good
// part of decoding a sample.
struct HistoryShareTable {
    static constexpr uint64_t scale = 10'000;
    float share[scale + 1];
    constexpr HistoryShareTable() : share{} {
        for (uint64_t v = 0; v <= scale; ++v)
            share[v] = static_cast<float>(static_cast<double>(v) / static_cast<double>(scale));
    }
};
inline constexpr HistoryShareTable history_share_table;
inline float history_share_of(uint64_t value) {
    return history_share_table.share[value < HistoryShareTable::scale ? value : HistoryShareTable::scale];
}
inline uint64_t history_saturating_scale(uint64_t value, uint64_t scale) {
    return value > std::numeric_limits<uint64_t>::max() / scale ? std::numeric_limits<uint64_t>::max()
                                                                   : value * scale;
}
inline std::optional<float> history_gpu_of(uint64_t value) {
    if (value == 0) return std::nullopt;
    return history_share_of(value - 1);
}
// 0 none, v stands for (v - 1) * 64 bytes per second.
inline std::optional<double> history_net_of(uint64_t value) {
    if (value == 0) return std::nullopt;
    return static_cast<double>(value - 1) * 64.0;
}

// Decodes a sample's payload into out, for a file numbered `number`; false when it is invalid or
// names an id the file has not defined. Out gives:
//   point()               the record with time, seconds, cpu, memory_used, memory_total, disk,
//                         gpu, net, net_down, net_up to set
//   index(id, value)      false when id is undefined, else sets value to what lists should hold
//   started(value), ended(value)
//   entry(value)          a new entry with cpu, memory, disk, gpu and net to set
//   entry_at(position)    an entry added by this sample, position below entries()
//   entries()             how many entries this sample has added
// On false, out may hold part of the sample; the caller drops it.
template <class Out>
bool decode_history_sample(std::string_view payload, uint64_t number, Out& out) {
    HistoryFieldCursor in(payload);
    const uint64_t offset = in.varint();
    if (!in.ok() || offset > std::numeric_limits<uint64_t>::max() - number) return false;
    const uint32_t seconds = in.u32();
    const uint64_t cpu = in.varint();
    const uint64_t used = in.varint();
    const uint64_t total = in.varint();
    const uint64_t disk = in.varint();
    const uint64_t gpu = in.varint();
    if (!in.ok()) return false;
    auto& s = out.point();
    s.time = number + offset;
    s.seconds = seconds;
    s.cpu = history_share_of(cpu);
    s.memory_used = history_saturating_scale(used, 1'048'576);
    s.memory_total = history_saturating_scale(total, 1'048'576);
    s.disk = static_cast<double>(disk) * 1024.0;
    s.gpu = history_gpu_of(gpu);

    for (int list = 0; list < 2; ++list) {
        const uint32_t count = in.u32();
        // Reading on past a refused count would take its ids for the next fields.
        if (!in.ok() || count > history_list_cap) return false;
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t id = in.u32();
            uint32_t value = 0;
            if (!in.ok() || !out.index(id, value)) return false;
            if (list == 0) out.started(value);
            else out.ended(value);
        }
    }

    const uint32_t count = in.u32();
    if (!in.ok() || count > history_list_cap) return false;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t id = in.u32();
        uint32_t value = 0;
        if (!in.ok() || !out.index(id, value)) return false;
        const uint64_t app_cpu = in.varint();
        const uint64_t memory = in.varint();
        const uint64_t app_disk = in.varint();
        const uint64_t app_gpu = in.varint();
        if (!in.ok()) return false;
        auto& entry = out.entry(value);
        entry.cpu = history_share_of(app_cpu);
        entry.memory = history_saturating_scale(memory, 65'536);
        entry.disk = static_cast<double>(app_disk) * 1024.0;
        entry.gpu = history_gpu_of(app_gpu);
        entry.net.reset();
    }

    s.net = false;
    s.net_down = s.net_up = 0;
    if (in.empty()) return true;  // written without the network part
    const uint64_t down = in.varint();
    const uint64_t up = in.varint();
    const uint32_t pairs = in.u32();
    if (!in.ok()) return false;
    if (down != 0 && up != 0) {
        s.net = true;
        s.net_down = static_cast<double>(down - 1) * 64.0;
        s.net_up = static_cast<double>(up - 1) * 64.0;
    }
    for (uint32_t i = 0; i < pairs; ++i) {
        const uint32_t position = in.u32();
        const uint64_t net = in.varint();
        if (!in.ok()) return false;
        if (position < out.entries()) out.entry_at(position).net = history_net_of(net);
    }
    return true;
}
