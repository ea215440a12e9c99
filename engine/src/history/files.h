#pragma once
// The history files: names, the 16-byte header, record framing with its CRC-16, the two record
// types, and a reader that applies every rule a reader must (stop at the first damaged record).
//
// A file is "VNH1", the kind byte, three zero bytes and the file's number (u64 LE), then records:
// tag (1 byte), payload length (varint), payload, CRC-16/IBM-3740 of all before it (LE).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "history/record_decoding.h"

// The three resolutions, each with its own series of files.
enum class HistoryKind : uint8_t { Fine = 0, Minute = 1, Five = 2 };
constexpr int history_kind_count = 3;

// Seconds per period: 5, 60, 300.
uint64_t history_period_length(HistoryKind kind);
// Seconds one file covers at most: 600, 7,200, 86,400.
uint64_t history_file_span(HistoryKind kind);
// "fine", "minute", "five".
std::string_view history_kind_word(HistoryKind kind);

constexpr size_t history_header_size = 16;
constexpr uint8_t history_tag_definition = 1;
constexpr uint8_t history_tag_sample = 2;

// "fine-0000000001.vnh": the number zero-padded to at least 10 digits.
std::string history_file_name(HistoryKind kind, uint64_t number);

// The kind and number of a history file name, or none for any other name.
struct HistoryFileName {
    HistoryKind kind = HistoryKind::Fine;
    uint64_t number = 0;
};
std::optional<HistoryFileName> parse_history_file_name(std::string_view name);

// The 16-byte header of a new file.
std::string history_file_header(HistoryKind kind, uint64_t number);

// CRC-16/IBM-3740: polynomial 0x1021, initial 0xFFFF, not reflected, no final XOR.
uint16_t history_crc16(std::string_view bytes);
// The same check with tables only, as on processors without carry-less multiplication.
uint16_t history_crc16_by_table(std::string_view bytes);

// Whether the record framed at `at` of a file's bytes (at >= the header's size) passes its check.
bool history_frame_checks_out(std::string_view file, size_t at, const HistoryFrame& frame);

// ---- Writing ----

void put_history_varint(std::string& out, uint64_t value);
// A varint byte length and the UTF-8 bytes.
void put_history_string(std::string& payload, std::string_view text);
// Appends one framed record: tag, length varint, payload, check.
void write_history_record(std::string& buffer, uint8_t tag, std::string_view payload);

// One app entry of a sample record, scaled back.
struct HistoryEntry {
    uint32_t id = 0;
    float cpu = 0;
    uint64_t memory = 0;
    double disk = 0;
    std::optional<float> gpu;
    std::optional<double> net;
};

// A sample record (tag 2), scaled back.
struct HistoryRecord {
    uint64_t time = 0;
    uint32_t seconds = 0;
    float cpu = 0;
    uint64_t memory_used = 0;
    uint64_t memory_total = 0;
    double disk = 0;
    std::optional<float> gpu;
    bool net = false;
    double net_down = 0;
    double net_up = 0;
    std::vector<uint32_t> started;
    std::vector<uint32_t> ended;
    std::vector<HistoryEntry> entries;
};

// Walks the records of one file's bytes. The views it hands out point into those bytes and stay
// valid until the next call of next(); nothing is allocated per record once its lists have grown.
class HistoryFileReader {
public:
    enum class Item { Definition, Sample, End };

    explicit HistoryFileReader(std::string_view bytes);

    // The file's number; none when the file holds nothing (short, or not "VNH1").
    std::optional<uint64_t> number() const { return number_; }
    // The next record; End at the end of the file or at the first damaged record.
    Item next();
    const HistoryDefinition& definition() const { return definition_; }
    const HistoryRecord& sample() const { return sample_; }
    // True when reading stopped at a damaged record rather than at the end.
    bool damaged() const { return damaged_; }
    // Bytes of whole, good records (with the header) read so far.
    size_t good_bytes() const { return position_; }

private:
    friend struct HistoryRecordOut;
    bool is_defined(uint32_t id) const {
        return id < defined_small_.size() ? defined_small_[id] != 0 : is_defined_big(id);
    }
    bool is_defined_big(uint32_t id) const;
    void mark_defined(uint32_t id);

    std::string_view bytes_;
    size_t position_ = 0;
    std::optional<uint64_t> number_;
    bool damaged_ = false;
    std::vector<uint8_t> defined_small_;              // ids below 65,536
    std::unordered_map<uint32_t, bool> defined_big_;  // the rest
    HistoryDefinition definition_;
    HistoryRecord sample_;
};
