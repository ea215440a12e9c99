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

uint64_t read_le64(std::string_view bytes) {
    uint64_t value = 0;
    for (size_t i = 0; i < 8; ++i) value |= static_cast<uint64_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    return value;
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

// The sum of products reduced: table j gives a byte's value times x^(8j+16) mod P, and the low 16
// bits are reduced already.
[[gnu::always_inline]] inline __attribute__((target("pclmul"))) uint32_t reduce_crc_sum(__m128i sum) {
    const auto low = static_cast<uint64_t>(_mm_cvtsi128_si64(sum));
    const auto high = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sum, sum)));
    const auto& t = crc_tables.t;
    return t[7][(high >> 8) & 0xFF] ^ t[6][high & 0xFF] ^ t[5][low >> 56] ^ t[4][(low >> 48) & 0xFF] ^
           t[3][(low >> 40) & 0xFF] ^ t[2][(low >> 32) & 0xFF] ^ t[1][(low >> 24) & 0xFF] ^
           t[0][(low >> 16) & 0xFF] ^ (low & 0xFFFF);
}

[[gnu::always_inline]] inline __attribute__((target("pclmul"))) __m128i crc_product(uint64_t word, size_t words_after) {
    const __m128i factor = _mm_cvtsi32_si128(crc_word_factors.k[words_after]);
    return _mm_clmulepi64_si128(_mm_cvtsi64_si128(static_cast<long long>(word)), factor, 0);
}

uint64_t load_word(const unsigned char* p) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    return __builtin_bswap64(word);
}

// Continues a check over 1 to crc_block_words words at p.
__attribute__((target("pclmul"))) uint32_t crc_by_words(uint32_t crc, const unsigned char* p, size_t words) {
    __m128i sum = _mm_setzero_si128();
    for (size_t i = 0; i < words; ++i) {
        uint64_t word = load_word(p + 8 * i);
        if (i == 0) word ^= uint64_t{crc} << 48;  // the start value, x^64k above the words
        sum = _mm_xor_si128(sum, crc_product(word, words - 1 - i));
    }
    return reduce_crc_sum(sum);
}

// The factors of two words side by side: pair[j] holds those of a word followed by j + 1 more
// words and of the word after it, so that one step takes sixteen bytes.
struct CrcPairFactors {
    alignas(16) uint64_t pair[crc_block_words - 1][2];
    constexpr CrcPairFactors() : pair{} {
        for (size_t j = 0; j + 1 < crc_block_words; ++j) {
            pair[j][0] = crc_word_factors.k[j + 1];
            pair[j][1] = crc_word_factors.k[j];
        }
    }
};
constexpr CrcPairFactors crc_pair_factors;

// The check from 0xFFFF of n bytes, 2 <= n <= 8 * crc_block_words. `first` holds the bytes in
// front of the whole words (1 to 8 of them, first byte highest) and rest the whole words after.
// A start value is the same as that value added to the first two bytes with a start of 0, and
// from 0 zero bytes in front change nothing: so the first bytes need no table steps one by one.
__attribute__((target("pclmul,ssse3"))) uint32_t crc_of_short(uint64_t first, const unsigned char* rest, size_t n) {
    const size_t words = (n + 7) / 8;
    const size_t head = n - 8 * (words - 1);
    uint64_t second_start = 0;
    if (head >= 2) {
        first ^= uint64_t{0xFFFF} << (8 * head - 16);
    } else {
        first ^= 0xFF;
        second_start = uint64_t{0xFF} << 56;
    }
    __m128i sum = crc_product(first, words - 1);
    size_t left = words - 1;  // whole words at rest
    if (left % 2 == 1) {
        sum = _mm_xor_si128(sum, crc_product(load_word(rest) ^ second_start, left - 1));
        second_start = 0;
        rest += 8;
        --left;
    }
    // Two words a step: each 8-byte half turned to read first byte highest, and multiplied by its
    // own factor.
    const __m128i each_word_reversed = _mm_set_epi8(8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7);
    __m128i start = _mm_cvtsi64_si128(static_cast<long long>(second_start));
    for (; left >= 2; left -= 2, rest += 16) {
        const __m128i pair = _mm_xor_si128(
            _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rest)), each_word_reversed), start);
        start = _mm_setzero_si128();
        const __m128i factors = _mm_load_si128(reinterpret_cast<const __m128i*>(crc_pair_factors.pair[left - 2]));
        sum = _mm_xor_si128(sum, _mm_xor_si128(_mm_clmulepi64_si128(pair, factors, 0x00),
                                               _mm_clmulepi64_si128(pair, factors, 0x11)));
    }
    return reduce_crc_sum(sum);
}

bool has_carry_less_multiply() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3");
    }();
    return has;
}

#else

bool has_carry_less_multiply() { return false; }
uint32_t crc_by_words(uint32_t crc, const unsigned char*, size_t) { return crc; }
uint32_t crc_of_short(uint64_t, const unsigned char*, size_t) { return 0; }
constexpr size_t crc_block_words = 32;

#endif

}  // namespace

uint16_t history_crc16_by_table(std::string_view bytes) {
    return static_cast<uint16_t>(crc_by_table(0xFFFF, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
}

uint16_t history_crc16(std::string_view bytes) {
    if (!has_carry_less_multiply() || bytes.size() < 2) return history_crc16_by_table(bytes);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    if (bytes.size() <= 8 * crc_block_words) {
        const size_t head = bytes.size() - 8 * ((bytes.size() - 1) / 8);
        uint64_t first = 0;
        for (size_t i = 0; i < head; ++i) first = (first << 8) | p[i];
        return static_cast<uint16_t>(crc_of_short(first, p + head, bytes.size()));
    }
    // The bytes in front of the last whole words go through the tables.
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

HistoryFileReader::HistoryFileReader(std::string_view bytes) : bytes_(bytes) {
    if (bytes.size() < history_header_size || bytes.substr(0, 4) != magic) return;
    number_ = read_le64(bytes.substr(8, 8));
    position_ = history_header_size;
}

bool history_frame_checks_out(std::string_view file, size_t at, const HistoryFrame& frame) {
    const size_t n = frame.size - 2;
    if (!has_carry_less_multiply() || n > 8 * crc_block_words || at < 8) return history_crc16(file.substr(at, n)) == frame.check;
    // The bytes in front of the record's whole words, read as a whole word ending where they end:
    // the file's earlier bytes are cut off again.
    const auto* p = reinterpret_cast<const unsigned char*>(file.data()) + at;
    const size_t head = n - 8 * ((n - 1) / 8);
    uint64_t first;
    std::memcpy(&first, p + head - 8, 8);
    first = __builtin_bswap64(first);
    if (head < 8) first &= (uint64_t{1} << (8 * head)) - 1;
    return crc_of_short(first, p + head, n) == frame.check;
}

// Where the record reader's samples go: its own record, with the file's ids as they are.
struct HistoryRecordOut {
    const HistoryFileReader& reader;
    HistoryRecord& record;

    HistoryRecord& point() { return record; }
    bool index(uint32_t id, uint32_t& value) const {
        value = id;
        return reader.is_defined(id);
    }
    void started(uint32_t id) { record.started.push_back(id); }
    void ended(uint32_t id) { record.ended.push_back(id); }
    HistoryEntry& entry(uint32_t id) {
        HistoryEntry& entry = record.entries.emplace_back();
        entry.id = id;
        return entry;
    }
    HistoryEntry& entry_at(size_t position) { return record.entries[position]; }
    size_t entries() const { return record.entries.size(); }
};

HistoryFileReader::Item HistoryFileReader::next() {
    if (!number_ || damaged_) return Item::End;
    for (;;) {
        if (bytes_.size() - position_ < 2) return Item::End;
        HistoryFrame frame;
        if (!read_history_frame(bytes_, position_, frame) || !history_frame_checks_out(bytes_, position_, frame)) {
            damaged_ = true;
            return Item::End;
        }
        Item item = Item::End;
        if (frame.tag == history_tag_definition) {
            if (!decode_history_definition(frame.payload, definition_)) {
                damaged_ = true;
                return Item::End;
            }
            mark_defined(definition_.id);
            item = Item::Definition;
        } else if (frame.tag == history_tag_sample) {
            sample_.started.clear();
            sample_.ended.clear();
            sample_.entries.clear();
            HistoryRecordOut out{*this, sample_};
            if (!decode_history_sample(frame.payload, *number_, out)) {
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

void HistoryFileReader::mark_defined(uint32_t id) {
    if (id < 65'536) {
        // Ids come one after another: grow in steps, not by one each time.
        if (defined_small_.size() <= id) defined_small_.resize(std::max<size_t>(id + 1, 2 * defined_small_.size()), 0);
        defined_small_[id] = 1;
    } else {
        defined_big_[id] = true;
    }
}
