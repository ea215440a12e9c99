#include "history/files.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include <fmt/format.h>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "base/numbers.h"
#include "base/text.h"

namespace {

constexpr std::string_view magic = "VNH1";
constexpr uint64_t longest_multi_byte_length = 1'048'576;

uint64_t read_le64(std::string_view bytes) {
    uint64_t value = 0;
    for (size_t i = 0; i < 8; ++i) value |= static_cast<uint64_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    return value;
}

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

// value times scale, or the largest value when it does not fit.
uint64_t saturating_scale(uint64_t value, uint64_t scale) {
    return value > std::numeric_limits<uint64_t>::max() / scale ? std::numeric_limits<uint64_t>::max()
                                                                   : value * scale;
}

// A share field: capped at 10,000, then back to 0..1. Looked up: a division per field is a good
// part of decoding a sample.
constexpr uint64_t share_scale = 10'000;
struct ShareTable {
    float share[share_scale + 1];
    constexpr ShareTable() : share{} {
        for (uint64_t v = 0; v <= share_scale; ++v)
            share[v] = static_cast<float>(static_cast<double>(v) / static_cast<double>(share_scale));
    }
};
constexpr ShareTable share_table;
float share_of(uint64_t value) { return share_table.share[std::min(value, share_scale)]; }

std::optional<float> gpu_of(uint64_t value) {
    if (value == 0) return std::nullopt;
    return share_of(value - 1);
}

// A network field: 0 none, v stands for (v - 1) * 64 bytes per second.
std::optional<double> net_of(uint64_t value) {
    if (value == 0) return std::nullopt;
    return static_cast<double>(value - 1) * 64.0;
}

}  // namespace

uint64_t history_period_length(HistoryKind kind) {
    switch (kind) {
        case HistoryKind::Fine: return 5;
        case HistoryKind::Minute: return 60;
        case HistoryKind::Five: return 300;
    }
    return 5;
}

uint64_t history_file_span(HistoryKind kind) {
    switch (kind) {
        case HistoryKind::Fine: return 600;
        case HistoryKind::Minute: return 7'200;
        case HistoryKind::Five: return 86'400;
    }
    return 600;
}

std::string_view history_kind_word(HistoryKind kind) {
    switch (kind) {
        case HistoryKind::Fine: return "fine";
        case HistoryKind::Minute: return "minute";
        case HistoryKind::Five: return "five";
    }
    return "fine";
}

std::string history_file_name(HistoryKind kind, uint64_t number) {
    return fmt::format("{}-{:010}.vnh", history_kind_word(kind), number);
}

std::optional<HistoryFileName> parse_history_file_name(std::string_view name) {
    constexpr std::string_view extension = ".vnh";
    if (!name.ends_with(extension)) return std::nullopt;
    name.remove_suffix(extension.size());
    const size_t hyphen = name.find('-');
    if (hyphen == std::string_view::npos) return std::nullopt;
    const std::string_view word = name.substr(0, hyphen);
    HistoryFileName parsed;
    if (word == "fine") parsed.kind = HistoryKind::Fine;
    else if (word == "minute") parsed.kind = HistoryKind::Minute;
    else if (word == "five") parsed.kind = HistoryKind::Five;
    else return std::nullopt;
    const std::optional<uint64_t> number = parse_whole_number<uint64_t>(name.substr(hyphen + 1));
    if (!number) return std::nullopt;
    parsed.number = *number;
    return parsed;
}

std::string history_file_header(HistoryKind kind, uint64_t number) {
    std::string header(magic);
    header += static_cast<char>(kind);
    header.append(3, '\0');
    for (int i = 0; i < 8; ++i) header += static_cast<char>((number >> (8 * i)) & 0xFF);
    return header;
}

namespace {

// Sixteen tables for sixteen bytes at a time: table j holds a byte's effect on the check after j
// further bytes. Records are short, so the wide step matters more than the table size.
constexpr int crc_slices = 16;
struct CrcTables {
    uint16_t t[crc_slices][256];
    constexpr CrcTables() : t{} {
        for (unsigned b = 0; b < 256; ++b) {
            uint16_t crc = static_cast<uint16_t>(b << 8);
            for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
            t[0][b] = crc;
        }
        for (int j = 1; j < crc_slices; ++j)
            for (unsigned b = 0; b < 256; ++b)
                t[j][b] = static_cast<uint16_t>((t[j - 1][b] << 8) ^ t[0][t[j - 1][b] >> 8]);
    }
};
constexpr CrcTables crc_tables;

}  // namespace

namespace {

// Continues a check over left bytes at p with the tables.
uint32_t crc_by_table(uint32_t crc, const unsigned char* p, size_t left) {
    const auto& t = crc_tables.t;
    for (; left >= 16; left -= 16, p += 16) {
        crc = t[15][p[0] ^ (crc >> 8)] ^ t[14][p[1] ^ (crc & 0xFF)] ^ t[13][p[2]] ^ t[12][p[3]] ^ t[11][p[4]] ^
              t[10][p[5]] ^ t[9][p[6]] ^ t[8][p[7]] ^ t[7][p[8]] ^ t[6][p[9]] ^ t[5][p[10]] ^ t[4][p[11]] ^
              t[3][p[12]] ^ t[2][p[13]] ^ t[1][p[14]] ^ t[0][p[15]];
    }
    if (left >= 8) {
        crc = t[7][p[0] ^ (crc >> 8)] ^ t[6][p[1] ^ (crc & 0xFF)] ^ t[5][p[2]] ^ t[4][p[3]] ^ t[3][p[4]] ^
              t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
        left -= 8;
        p += 8;
    }
    if (left >= 4) {
        crc = t[3][p[0] ^ (crc >> 8)] ^ t[2][p[1] ^ (crc & 0xFF)] ^ t[1][p[2]] ^ t[0][p[3]];
        left -= 4;
        p += 4;
    }
    for (; left > 0; --left, ++p) crc = ((crc << 8) & 0xFFFF) ^ t[0][(crc >> 8) ^ *p];
    return crc;
}

#if defined(__x86_64__) && defined(__GNUC__)

// With carry-less multiplication the check takes eight bytes per step, and the steps do not wait
// on each other. Reading the bytes as a polynomial M (first byte highest), the check of n bytes
// from a start value c is (c x^8n + M x^16) mod P. Split M into 8-byte words: a word followed by
// j more words adds word * (x^(64j+16) mod P). The products are summed and the sum, of at most
// 79 bits, is reduced once with the tables.
constexpr size_t crc_block_words = 32;
struct CrcWordFactors {
    uint16_t k[crc_block_words];  // k[j] = x^(64j+16) mod P
    constexpr CrcWordFactors() : k{} {
        uint32_t factor = 0x1021;  // x^16 mod P
        for (size_t j = 0; j < crc_block_words; ++j) {
            k[j] = static_cast<uint16_t>(factor);
            for (int bit = 0; bit < 64; ++bit) factor = ((factor << 1) ^ ((factor & 0x8000) ? 0x1021 : 0)) & 0xFFFF;
        }
    }
};
constexpr CrcWordFactors crc_word_factors;

// Continues a check over 1 to crc_block_words words at p.
__attribute__((target("pclmul"))) uint32_t crc_by_words(uint32_t crc, const unsigned char* p, size_t words) {
    __m128i sum = _mm_setzero_si128();
    for (size_t i = 0; i < words; ++i) {
        uint64_t word;
        std::memcpy(&word, p + 8 * i, 8);
        word = __builtin_bswap64(word);
        if (i == 0) word ^= uint64_t{crc} << 48;  // the start value, x^64k above the words
        const __m128i factor = _mm_cvtsi32_si128(crc_word_factors.k[words - 1 - i]);
        sum = _mm_xor_si128(sum, _mm_clmulepi64_si128(_mm_cvtsi64_si128(static_cast<long long>(word)), factor, 0));
    }
    const auto low = static_cast<uint64_t>(_mm_cvtsi128_si64(sum));
    const auto high = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sum, sum)));
    // Table j gives a byte's value times x^(8j+16) mod P; the low 16 bits are already reduced.
    const auto& t = crc_tables.t;
    return t[7][(high >> 8) & 0xFF] ^ t[6][high & 0xFF] ^ t[5][low >> 56] ^ t[4][(low >> 48) & 0xFF] ^
           t[3][(low >> 40) & 0xFF] ^ t[2][(low >> 32) & 0xFF] ^ t[1][(low >> 24) & 0xFF] ^
           t[0][(low >> 16) & 0xFF] ^ (low & 0xFFFF);
}

bool has_carry_less_multiply() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("pclmul") != 0;
    }();
    return has;
}

#else

bool has_carry_less_multiply() { return false; }
uint32_t crc_by_words(uint32_t crc, const unsigned char*, size_t) { return crc; }

#endif

}  // namespace

uint16_t history_crc16_by_table(std::string_view bytes) {
    return static_cast<uint16_t>(crc_by_table(0xFFFF, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
}

uint16_t history_crc16(std::string_view bytes) {
    if (!has_carry_less_multiply()) return history_crc16_by_table(bytes);
    // The bytes in front of the last whole words go through the tables.
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t head = bytes.size() % 8;
    uint32_t crc = crc_by_table(0xFFFF, p, head);
    p += head;
    for (size_t words = bytes.size() / 8; words > 0;) {
        const size_t block = std::min(words, crc_block_words);
        crc = crc_by_words(crc, p, block);
        p += 8 * block;
        words -= block;
    }
    return static_cast<uint16_t>(crc);
}

void put_history_varint(std::string& out, uint64_t value) {
    while (value >= 0x80) {
        out += static_cast<char>((value & 0x7F) | 0x80);
        value >>= 7;
    }
    out += static_cast<char>(value);
}

void put_history_string(std::string& payload, std::string_view text) {
    put_history_varint(payload, text.size());
    payload += text;
}

void write_history_record(std::string& buffer, uint8_t tag, std::string_view payload) {
    const size_t start = buffer.size();
    buffer += static_cast<char>(tag);
    put_history_varint(buffer, payload.size());
    buffer += payload;
    const uint16_t check = history_crc16(std::string_view(buffer).substr(start));
    buffer += static_cast<char>(check & 0xFF);
    buffer += static_cast<char>(check >> 8);
}

std::optional<uint64_t> read_history_varint_long(std::string_view& in) {
    uint64_t value = 0;
    for (size_t i = 0; i < 10; ++i) {
        if (i >= in.size()) return std::nullopt;
        const auto byte = static_cast<unsigned char>(in[i]);
        // Bits above bit 63 (in the tenth byte) are dropped.
        value |= static_cast<uint64_t>(byte & 0x7F) << (7 * i);
        if (!(byte & 0x80)) {
            in.remove_prefix(i + 1);
            return value;
        }
    }
    return std::nullopt;  // a tenth byte with its high bit set
}

std::optional<std::string_view> read_history_string(std::string_view& in) {
    std::string_view rest = in;
    const std::optional<uint64_t> length = read_history_varint(rest);
    if (!length || *length > rest.size()) return std::nullopt;
    const std::string_view text = rest.substr(0, static_cast<size_t>(*length));
    if (!is_valid_utf8(text)) return std::nullopt;
    rest.remove_prefix(text.size());
    in = rest;
    return text;
}

// Reads the fields of one payload in order. The first field that is cut off or invalid makes
// every later read give 0 and ok() false, so a decoder checks once per group of fields.
class HistoryFieldCursor {
public:
    explicit HistoryFieldCursor(std::string_view payload)
        : p_(reinterpret_cast<const unsigned char*>(payload.data())), end_(p_ + payload.size()) {}

    bool ok() const { return ok_; }
    bool empty() const { return p_ == end_; }
    size_t left() const { return static_cast<size_t>(end_ - p_); }

    uint64_t varint() {
        if (p_ != end_ && *p_ < 0x80) [[likely]]
            return *p_++;
        // Memory and rate fields mostly take two bytes.
        if (end_ - p_ >= 2 && p_[1] < 0x80) {
            const uint64_t value = (p_[0] & 0x7Fu) | (uint64_t{p_[1]} << 7);
            p_ += 2;
            return value;
        }
        return varint_long();
    }
    uint32_t u32() {
        const uint64_t value = varint();
        if (value > 0xFFFF'FFFFu) fail();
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
    // The same rules as read_history_varint_long.
    uint64_t varint_long() {
        uint64_t value = 0;
        for (size_t i = 0; i < 10 && p_ + i != end_; ++i) {
            const unsigned char byte = p_[i];
            value |= static_cast<uint64_t>(byte & 0x7F) << (7 * i);
            if (!(byte & 0x80)) {
                p_ += i + 1;
                return value;
            }
        }
        fail();
        return 0;
    }
    void fail() {
        ok_ = false;
        p_ = end_;
    }

    const unsigned char* p_;
    const unsigned char* end_;
    bool ok_ = true;
};

namespace {

// One record's framing: tag, payload and the two check bytes after it.
struct HistoryFrame {
    uint8_t tag = 0;
    std::string_view payload;
    uint16_t check = 0;
    size_t size = 0;  // of the whole record, check included
};

// The record at the front of rest; false when its framing is cut off or invalid.
bool read_history_frame(std::string_view rest, HistoryFrame& frame) {
    if (rest.size() < 2) return false;
    HistoryFieldCursor in(rest.substr(1));
    const uint64_t length = in.varint();
    const size_t left = in.left();
    const size_t length_bytes = rest.size() - 1 - left;
    if (!in.ok() || (length_bytes > 1 && length > longest_multi_byte_length) || length > left || left - length < 2)
        return false;
    const size_t framed = 1 + length_bytes + static_cast<size_t>(length);
    frame.tag = static_cast<uint8_t>(rest[0]);
    frame.payload = rest.substr(1 + length_bytes, static_cast<size_t>(length));
    frame.check = static_cast<uint16_t>(static_cast<unsigned char>(rest[framed]) |
                                        (static_cast<unsigned char>(rest[framed + 1]) << 8));
    frame.size = framed + 2;
    return true;
}

}  // namespace

HistoryFileReader::HistoryFileReader(std::string_view bytes) : bytes_(bytes) {
    if (bytes.size() < history_header_size || bytes.substr(0, 4) != magic) return;
    number_ = read_le64(bytes.substr(8, 8));
    position_ = history_header_size;
}

HistoryFileReader::Item HistoryFileReader::next() {
    if (!number_ || damaged_) return Item::End;
    for (;;) {
        if (bytes_.size() - position_ < 2) return Item::End;
        HistoryFrame frame;
        if (!read_history_frame(bytes_.substr(position_), frame) ||
            history_crc16(bytes_.substr(position_, frame.size - 2)) != frame.check) {
            damaged_ = true;
            return Item::End;
        }
        Item item = Item::End;
        if (frame.tag == history_tag_definition) {
            if (!decode_definition(frame.payload)) {
                damaged_ = true;
                return Item::End;
            }
            item = Item::Definition;
        } else if (frame.tag == history_tag_sample) {
            if (!decode_sample(frame.payload)) {
                damaged_ = true;
                return Item::End;
            }
            item = Item::Sample;
        }
        position_ += frame.size;
        if (item != Item::End) return item;  // other tags are skipped
    }
}

bool HistoryFileReader::is_defined_big(uint32_t id) const { return id >= 65'536 && defined_big_.contains(id); }

bool HistoryFileReader::decode_definition(std::string_view payload) {
    HistoryFieldCursor in(payload);
    const uint32_t id = in.u32();
    // Texts in a stretch of plain ASCII are valid: one pass over it replaces a check per text.
    const bool ascii = is_ascii(payload.substr(payload.size() - in.left()));
    const std::string_view key = in.text(ascii);
    const std::string_view name = in.text(ascii);
    const std::string_view path = in.text(ascii);
    if (!in.ok()) return false;
    definition_.id = id;
    definition_.key = key;
    definition_.name = name;
    if (path.empty()) definition_.path.reset();
    else if (path == "=") definition_.path = key;
    else definition_.path = path;
    if (id < 65'536) {
        // Ids come one after another: grow in steps, not by one each time.
        if (defined_small_.size() <= id) defined_small_.resize(std::max<size_t>(id + 1, 2 * defined_small_.size()), 0);
        defined_small_[id] = 1;
    } else {
        defined_big_[id] = true;
    }
    return true;
}

bool HistoryFileReader::read_ids(HistoryFieldCursor& in, std::vector<uint32_t>& ids) const {
    ids.clear();
    const uint32_t count = in.u32();
    // Reading on past a refused count would take its ids for the next fields.
    if (!in.ok() || count > history_list_cap) return false;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t id = in.u32();
        if (!in.ok() || !is_defined(id)) return false;
        ids.push_back(id);
    }
    return true;
}

bool HistoryFileReader::decode_sample(std::string_view payload) {
    HistoryRecord& s = sample_;
    HistoryFieldCursor in(payload);
    const uint64_t offset = in.varint();
    if (!in.ok() || offset > std::numeric_limits<uint64_t>::max() - *number_) return false;
    s.time = *number_ + offset;
    const uint32_t seconds = in.u32();
    const uint64_t cpu = in.varint();
    const uint64_t used = in.varint();
    const uint64_t total = in.varint();
    const uint64_t disk = in.varint();
    const uint64_t gpu = in.varint();
    if (!in.ok()) return false;
    s.seconds = seconds;
    s.cpu = share_of(cpu);
    s.memory_used = saturating_scale(used, 1'048'576);
    s.memory_total = saturating_scale(total, 1'048'576);
    s.disk = static_cast<double>(disk) * 1024.0;
    s.gpu = gpu_of(gpu);
    if (!read_ids(in, s.started) || !read_ids(in, s.ended)) return false;

    const uint32_t count = in.u32();
    if (!in.ok() || count > history_list_cap) return false;
    s.entries.resize(count);
    for (HistoryEntry& entry : s.entries) {
        const uint32_t id = in.u32();
        if (!in.ok() || !is_defined(id)) return false;
        const uint64_t app_cpu = in.varint();
        const uint64_t memory = in.varint();
        const uint64_t app_disk = in.varint();
        const uint64_t app_gpu = in.varint();
        if (!in.ok()) return false;
        entry.id = id;
        entry.cpu = share_of(app_cpu);
        entry.memory = saturating_scale(memory, 65'536);
        entry.disk = static_cast<double>(app_disk) * 1024.0;
        entry.gpu = gpu_of(app_gpu);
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
        if (position < s.entries.size()) s.entries[position].net = net_of(net);
    }
    return true;
}

HistorySizes history_sizes(std::string_view bytes) {
    HistorySizes sizes;
    if (bytes.size() < history_header_size || bytes.substr(0, 4) != magic) return sizes;
    HistoryFrame frame;
    for (size_t at = history_header_size; read_history_frame(bytes.substr(at), frame); at += frame.size) {
        if (frame.tag != history_tag_sample) continue;
        const std::string_view payload = frame.payload;
        ++sizes.samples;
        // The list lengths, each no more than the payload could hold.
        HistoryFieldCursor in(payload);
        for (int field = 0; field < 7; ++field) in.varint();
        for (int list = 0; list < 2; ++list) {
            const uint64_t count = std::min<uint64_t>(in.varint(), payload.size());
            sizes.ids += static_cast<size_t>(count);
            for (uint64_t i = 0; i < count && in.ok(); ++i) in.varint();
        }
        sizes.entries += static_cast<size_t>(std::min<uint64_t>(in.varint(), payload.size() / 5));
    }
    return sizes;
}
