/*
 * Tests history loading against hand-built history files and against files written by a recorder
 * rig. The helpers frame definition and sample records with the same varint, string and record
 * writers the format uses, and name each file by kind and number. record_ends reads the framing
 * back, so tests can cut or damage a file exactly at record boundaries. The later tests build a
 * reference from HistoryFileReader with the loader's rules applied by hand (read_text). Any
 * damaged, cut or oddly built file must then load to the same text, and each point's list views
 * must lie inside the loaded history's own list storage.
 */
#include "history/loader.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <random>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "history/record_decoding.h"
#include "history/upkeep.h"
#include "history_fixture.h"
#include "history_points.h"

namespace {

// Copies a span of ids into a vector so EXPECT_EQ can compare it with a literal.
std::vector<uint32_t> ids_of(std::span<const uint32_t> ids) { return {ids.begin(), ids.end()}; }

// Payload is the id, the key, the name and a fourth string left empty, framed with the definition
// tag.
std::string definition(uint32_t id, std::string_view key, std::string_view name) {
    std::string payload;
    put_history_varint(payload, id);
    put_history_string(payload, key);
    put_history_string(payload, name);
    put_history_string(payload, "");
    std::string record;
    write_history_record(record, history_tag_definition, payload);
    return record;
}

// A sample at the file's number plus offset, with the given ids started and listed.
std::string loaded_sample(uint64_t offset, const std::vector<uint32_t>& ids) {
    // Seven leading varints: the time offset from the file's number, then fixed figures that are
    // the same in every sample these tests write.
    std::string p;
    for (const uint64_t v : {offset, uint64_t{5}, uint64_t{1'000}, uint64_t{1}, uint64_t{2}, uint64_t{0}, uint64_t{0}})
        put_history_varint(p, v);
    put_history_varint(p, ids.size());
    for (const uint32_t id : ids) put_history_varint(p, id);
    // An empty list between the started ids and the entries.
    put_history_varint(p, 0);
    put_history_varint(p, ids.size());
    // Each listed id gets an entry with four zero figures.
    for (const uint32_t id : ids) {
        put_history_varint(p, id);
        for (int i = 0; i < 4; ++i) put_history_varint(p, 0);
    }
    std::string record;
    write_history_record(record, history_tag_sample, p);
    return record;
}

// Creates the folder first, then writes the kind's header for `number` followed by the given
// records under the file name for that kind and number.
void write_history_file(const std::string& folder, HistoryKind kind, uint64_t number, std::string_view records) {
    std::filesystem::create_directories(fs_path(folder));
    write_bytes(join_path(folder, history_file_name(kind, number)), history_file_header(kind, number) + std::string(records));
}

// Point times in the order the load returned them.
std::vector<uint64_t> times_of(const LoadedHistory& loaded) {
    std::vector<uint64_t> times;
    for (const HistoryPoint& p : loaded.points) times.push_back(p.time);
    return times;
}

// The end offsets of the records of a whole file, from its framing.
std::vector<size_t> record_ends(std::string_view bytes, std::vector<bool>& is_sample) {
    std::vector<size_t> ends;
    // Framing starts right after the fixed-size header.
    size_t at = history_header_size;
    HistoryFrame frame;
    // Stops at the first frame that does not read, so a file that ends mid-record still gives the
    // ends of its whole records.
    while (at < bytes.size() && read_history_frame(bytes, at, frame)) {
        // is_sample runs parallel to the returned ends, one flag per record.
        is_sample.push_back(frame.tag == history_tag_sample);
        at += frame.size;
        ends.push_back(at);
    }
    return ends;
}

}  // namespace

// A folder that does not exist and one that is empty both give an empty load and no earliest time.
TEST(HistoryLoader, MissingOrEmptyFolder) {
    ScratchFolder scratch;
    for (const std::string& folder : {scratch.file("missing"), scratch.path()}) {
        const LoadedHistory loaded = load_history(folder, HistoryKind::Fine, 0, UINT64_MAX);
        EXPECT_TRUE(loaded.apps.empty());
        EXPECT_TRUE(loaded.points.empty());
        EXPECT_EQ(earliest_history(folder, 4'000), std::nullopt);
    }
}

// Fine files are numbered 1000, 2000 and 3000. The first has points at 1000 and 1500. A Minute
// file numbered 500 and a non-history file sit alongside, and the Fine loads are expected to skip
// both.
TEST(HistoryLoader, ChoosesTheFilesThatCanHoldTheRange) {
    ScratchFolder scratch;
    const std::string folder = scratch.path();
    write_history_file(folder, HistoryKind::Fine, 1'000, definition(0, "a", "A") + loaded_sample(0, {0}) + loaded_sample(500, {}));
    write_history_file(folder, HistoryKind::Fine, 2'000, definition(0, "a", "A") + loaded_sample(0, {0}));
    write_history_file(folder, HistoryKind::Fine, 3'000, definition(0, "a", "A") + loaded_sample(0, {0}));
    write_history_file(folder, HistoryKind::Minute, 500, definition(0, "a", "A") + loaded_sample(0, {0}));
    write_bytes(join_path(folder, "notes.txt"), "not history");
    struct Case {
        uint64_t from, to;
        std::vector<uint64_t> times;
    };
    const Case cases[] = {
        {0, UINT64_MAX, {1'000, 1'500, 2'000, 3'000}},
        {1'800, 2'500, {1'000, 1'500, 2'000}},  // from between two numbers: the earlier file too
        {2'001, 2'999, {2'000}},
        {3'500, 4'000, {3'000}},                // the last file has no upper bound
        {0, 999, {}},                           // above `to`: not read
        {0, 1'000, {1'000, 1'500}},             // points outside the range are not filtered
    };
    // Each range must give exactly the expected times, in time order.
    for (const Case& c : cases)
        EXPECT_EQ(times_of(load_history(folder, HistoryKind::Fine, c.from, c.to)), c.times) << c.from << ".." << c.to;
    // The Minute file numbered 500 gives the earliest time, so earliest_history looks at files of
    // every kind, not just Fine.
    EXPECT_EQ(earliest_history(folder, 4'000), 500u);
}

// A history file that loading leaves out (larger than any Varnoke writes, or dated in the future)
// gives neither points nor the earliest time the header shows: that is the oldest file read.
TEST(HistoryLoader, FilesLeftOutGiveNoEarliestTime) {
    // A fixed "now" keeps file numbers and the week's range independent of the clock.
    const uint64_t now = 1'800'000'000;
    const uint64_t day = 86'400;
    const std::vector<uint64_t> read = {now - 3 * day, now - day};
    struct Case {
        const char* name;
        uint64_t number;
        uint64_t size;  // the file's size, padded out past its records; 0 leaves it as written
        bool with_others;  // the files numbered `read` are there too
    };
    const Case cases[] = {
        {"an oversized older file", now - 5 * day, largest_history_file + 1, true},
        {"an oversized file alone", now - 5 * day, largest_history_file + 1, false},
        {"a file dated in the future alone", now + 3 * day, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder scratch;
        const std::string folder = scratch.path();
        if (c.with_others)
            for (const uint64_t number : read)
                write_history_file(folder, HistoryKind::Five, number, definition(0, "a", "A") + loaded_sample(0, {0}));
        write_history_file(folder, HistoryKind::Five, c.number, definition(0, "b", "B") + loaded_sample(0, {0}));
        // Resizing past the written records pads the file with zero bytes until it is larger than
        // largest_history_file.
        if (c.size != 0)
            std::filesystem::resize_file(fs_path(join_path(folder, history_file_name(HistoryKind::Five, c.number))), c.size);

        // A week's range ending at "now" includes the files at now-3d and now-d, and also the one
        // at now-5d by date.
        const HistoryLoadResult result = history_load_unlocked_part(folder, HistoryRange::Week, 7 * day, now);
        ASSERT_NE(result.history, nullptr);
        EXPECT_EQ(times_of(*result.history), c.with_others ? read : std::vector<uint64_t>{});
        // The earliest time comes from the oldest file actually read (now-3d), not from the
        // left-out file's header.
        EXPECT_EQ(result.earliest, c.with_others ? std::optional<uint64_t>(read[0]) : std::nullopt);
    }
}

// File 600 defines b and a under ids 0 and 1; file 6000 reuses id 0 for a and adds c under id 7.
// Apps are merged by key in order of first definition (b, a, c), and a takes the newer file's
// name. Ids map per file, so in the second point id 0 becomes app 1 and id 7 becomes app 2.
TEST(HistoryLoader, OneAppPerKeyNamedByTheNewestFile) {
    ScratchFolder scratch;
    write_history_file(scratch.path(), HistoryKind::Five, 600,
                       definition(0, "b", "Bee") + definition(1, "a", "Old name") + loaded_sample(0, {0, 1}));
    write_history_file(scratch.path(), HistoryKind::Five, 6'000,
                       definition(0, "a", "New name") + definition(7, "c", "Sea") + loaded_sample(0, {0, 7}));
    const LoadedHistory loaded = load_history(scratch.path(), HistoryKind::Five, 0, UINT64_MAX);
    ASSERT_EQ(loaded.apps.size(), 3u);
    EXPECT_EQ(loaded.apps[0].key, "b");
    EXPECT_EQ(loaded.apps[1].name, "New name");
    EXPECT_EQ(loaded.apps[2].key, "c");
    ASSERT_EQ(loaded.points.size(), 2u);
    EXPECT_EQ(ids_of(loaded.points[0].started), (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(ids_of(loaded.points[1].started), (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(loaded.points[1].apps[0].app, 1u);
    EXPECT_TRUE(loaded.points[1].first_in_file);
}

// File 100 writes samples at 150 then 100, and file 150 writes one at 150. Points are sorted by
// time, and the two at 150 keep their reading order, file 100's first.
TEST(HistoryLoader, EqualTimesKeepTheirReadingOrder) {
    ScratchFolder scratch;
    write_history_file(scratch.path(), HistoryKind::Fine, 100, definition(0, "a", "A") + loaded_sample(50, {0}) + loaded_sample(0, {}));
    write_history_file(scratch.path(), HistoryKind::Fine, 150, definition(0, "b", "B") + loaded_sample(0, {0}));
    const LoadedHistory loaded = load_history(scratch.path(), HistoryKind::Fine, 0, UINT64_MAX);
    EXPECT_EQ(times_of(loaded), (std::vector<uint64_t>{100, 150, 150}));
    EXPECT_EQ(loaded.apps[loaded.points[1].apps[0].app].key, "a");
    EXPECT_EQ(loaded.apps[loaded.points[2].apps[0].app].key, "b");
}

// Twelve samples at 0, 5, ..., 55 follow one definition, so the sample with i == 8 is the tenth
// record. Flipping its last byte breaks its check. The file's loading stops there, keeping 0 to
// 35, while the next file still loads whole.
TEST(HistoryLoader, TenthRecordFailingItsCheck) {
    ScratchFolder scratch;
    std::string records = definition(0, "a", "A");
    for (int i = 0; i < 12; ++i) {
        std::string record = loaded_sample(5 * i, {});
        if (i == 8) record.back() ^= 0x55;  // the tenth record
        records += record;
    }
    write_history_file(scratch.path(), HistoryKind::Fine, 0, records);
    write_history_file(scratch.path(), HistoryKind::Fine, 600, definition(0, "a", "A") + loaded_sample(0, {0}) + loaded_sample(5, {}));
    const LoadedHistory loaded = load_history(scratch.path(), HistoryKind::Fine, 0, UINT64_MAX);
    EXPECT_EQ(times_of(loaded), (std::vector<uint64_t>{0, 5, 10, 15, 20, 25, 30, 35, 600, 605}));
}

// The loader's locked part only reports the recorder's folder. The unlocked part loads an hour
// ending at `now` from that folder, reporting the range it used and the earliest history.
TEST(HistoryLoader, LoadJobHalves) {
    RecorderRig rig;
    rig.ticks(history_t0, history_t0 + 20, 1, pc_sample({app_sample("a", 0.5f)}));
    add_history_tick(rig.recorder, pc_sample(), history_t0 + 20);  // closes a period, not yet flushed
    const std::string folder = history_load_locked_part(rig.recorder);
    EXPECT_EQ(folder, rig.folder);
    const uint64_t now = history_t0 + 21;
    const HistoryLoadResult result = history_load_unlocked_part(folder, HistoryRange::Hour, 3'600, now);
    EXPECT_EQ(result.from, now - 3'600);
    EXPECT_EQ(result.to, now);
    EXPECT_EQ(result.range, HistoryRange::Hour);
    EXPECT_EQ(result.earliest, history_t0);
    ASSERT_NE(result.history, nullptr);
    EXPECT_EQ(result.history->points.size(), 4u);
    // With now = 10, a day's span would go below zero, so `from` is clamped at 0 instead of
    // wrapping around.
    EXPECT_EQ(history_load_unlocked_part(folder, HistoryRange::Day, 86'400, 10).from, 0u);
}

// Hour, Day and Week spans ignore the day count. KeptDays uses it, with 0 giving one day and 90
// capped at 30 days. Each range reads its own kind of file.
TEST(HistoryLoader, RangeSpansAndKinds) {
    EXPECT_EQ(history_range_span(HistoryRange::Hour, 7), 3'600u);
    EXPECT_EQ(history_range_span(HistoryRange::Day, 7), 86'400u);
    EXPECT_EQ(history_range_span(HistoryRange::Week, 7), 604'800u);
    EXPECT_EQ(history_range_span(HistoryRange::KeptDays, 0), 86'400u);
    EXPECT_EQ(history_range_span(HistoryRange::KeptDays, 14), 14u * 86'400);
    EXPECT_EQ(history_range_span(HistoryRange::KeptDays, 90), 30u * 86'400);
    EXPECT_EQ(history_range_kind(HistoryRange::Hour), HistoryKind::Fine);
    EXPECT_EQ(history_range_kind(HistoryRange::Day), HistoryKind::Minute);
    EXPECT_EQ(history_range_kind(HistoryRange::KeptDays), HistoryKind::Five);
}

// A crash or a full disk during the last append of a file costs that append's records at most:
// every earlier point still reads, and the next file reads whole.
TEST(HistoryLoader, CrashTable) {
    RecorderRig rig;
    const HistorySample busy = pc_sample({app_sample("a", 0.5f), app_sample("b", 0.2f, 300 << 20)});
    // Records up to t0+541, then notes the first file's size, so the bytes appended after that
    // point make up the file's last append.
    rig.ticks(history_t0, history_t0 + 541, 1, busy);
    const std::string first = join_path(rig.folder, history_file_name(HistoryKind::Fine, history_t0));
    const size_t before_last_append = read_bytes(first).size();
    rig.ticks(history_t0 + 541, history_t0 + 700, 1, busy);  // the file changes at 605
    close_history(rig.recorder);
    const std::string whole = read_bytes(first);
    ASSERT_GT(whole.size(), before_last_append);

    const LoadedHistory full = load_history(rig.folder, HistoryKind::Fine, 0, UINT64_MAX);
    const std::vector<uint64_t> all_times = times_of(full);
    // Points at or after t0+600 come from the second file, which every damaged load must still
    // return whole.
    const size_t in_second = static_cast<size_t>(std::count_if(all_times.begin(), all_times.end(),
                                                               [](uint64_t t) { return t >= history_t0 + 600; }));
    ASSERT_GT(in_second, 0u);

    std::vector<bool> is_sample;
    const std::vector<size_t> ends = record_ends(whole, is_sample);
    // The framing must account for every byte, so the last record ends exactly at the file's end.
    ASSERT_EQ(ends.back(), whole.size());
    // Samples in records that end at or before offset.
    const auto samples_before = [&](size_t offset) {
        size_t count = 0;
        for (size_t i = 0; i < ends.size() && ends[i] <= offset; ++i) count += is_sample[i];
        return count;
    };
    // A load must return exactly the first `points_of_first` points of the full load, followed by
    // all of the second file's points.
    const auto expect_prefix = [&](const LoadedHistory& loaded, size_t points_of_first, const std::string& what) {
        const std::vector<uint64_t> times = times_of(loaded);
        ASSERT_EQ(times.size(), points_of_first + in_second) << what;
        EXPECT_TRUE(std::equal(times.begin(), times.begin() + static_cast<ptrdiff_t>(points_of_first), all_times.begin()))
            << what;
        EXPECT_TRUE(std::equal(times.end() - static_cast<ptrdiff_t>(in_second), times.end(), all_times.end() - static_cast<ptrdiff_t>(in_second)))
            << what;
    };

    // Every cut inside the last append keeps exactly the samples whose records end at or before
    // the cut.
    for (size_t cut = before_last_append; cut < whole.size(); ++cut) {
        write_bytes(first, whole.substr(0, cut));
        expect_prefix(load_history(rig.folder, HistoryKind::Fine, 0, UINT64_MAX), samples_before(cut),
                      "cut at " + std::to_string(cut));
    }
    // The last record starts where the one before it ends.
    const size_t last_record_start = ends[ends.size() - 2];
    for (size_t at = last_record_start; at < whole.size(); ++at) {
        // Three bit patterns are tried in every byte of the last record. Each damaged copy must
        // lose only that record, never an earlier point or the next file.
        for (const unsigned char change : {0x01, 0x80, 0xFF}) {
            std::string damaged = whole;
            damaged[at] = static_cast<char>(damaged[at] ^ change);
            write_bytes(first, damaged);
            expect_prefix(load_history(rig.folder, HistoryKind::Fine, 0, UINT64_MAX), samples_before(last_record_start),
                          "byte " + std::to_string(at) + " changed");
        }
    }
}

// A file that repeats an older definition byte for byte after another file renamed the app.
TEST(HistoryLoader, RepeatedDefinitionAfterARename) {
    ScratchFolder scratch;
    // Key "a" is defined as id 0 "First", then as id 5 "Second" in a later file. A third file
    // repeats the first file's definition byte for byte. The loader must treat the repeat as a
    // fresh definition: one app, named "First" by the last file read, with the last point mapped
    // to it.
    write_history_file(scratch.path(), HistoryKind::Five, 600, definition(0, "a", "First") + loaded_sample(0, {0}));
    write_history_file(scratch.path(), HistoryKind::Five, 1'200, definition(5, "a", "Second") + loaded_sample(0, {5}));
    write_history_file(scratch.path(), HistoryKind::Five, 1'800, definition(0, "a", "First") + loaded_sample(0, {0}));
    const LoadedHistory loaded = load_history(scratch.path(), HistoryKind::Five, 0, UINT64_MAX);
    ASSERT_EQ(loaded.apps.size(), 1u);
    EXPECT_EQ(loaded.apps[0].name, "First");
    ASSERT_EQ(loaded.points.size(), 3u);
    EXPECT_EQ(loaded.points[2].apps[0].app, 0u);
}

// A definition that repeats an earlier file's record but for its check bytes is still checked:
// the damage ends its file.
TEST(HistoryLoader, RepeatedDefinitionWithADamagedCheck) {
    ScratchFolder scratch;
    write_history_file(scratch.path(), HistoryKind::Five, 600, definition(0, "a", "First") + loaded_sample(0, {0}));
    std::string damaged = definition(0, "a", "First");
    // Only the final byte changes, so the record matches the earlier one except for its check.
    damaged.back() = static_cast<char>(damaged.back() ^ 0x01);
    write_history_file(scratch.path(), HistoryKind::Five, 1'200, damaged + loaded_sample(0, {0}));
    write_history_file(scratch.path(), HistoryKind::Five, 1'800, definition(0, "a", "First") + loaded_sample(0, {0}));
    const LoadedHistory loaded = load_history(scratch.path(), HistoryKind::Five, 0, UINT64_MAX);
    // File 1200 opens with the damaged definition, so none of its samples load. Files 600 and 1800
    // are unaffected.
    EXPECT_EQ(times_of(loaded), (std::vector<uint64_t>{600, 1'800}));
}

// Whatever the bytes, a load returns, and what it gives is in range.
TEST(HistoryLoader, DamagedBytesLoadSafely) {
    RecorderRig rig;
    rig.ticks(history_t0, history_t0 + 130, 1, pc_sample({app_sample("a", 0.5f), app_sample("b", 0.2f, 300 << 20)}));
    close_history(rig.recorder);
    const std::string path = join_path(rig.folder, history_file_name(HistoryKind::Fine, history_t0));
    const std::string whole = read_bytes(path);
    // A fixed seed makes the 300 damaged copies the same on every run.
    std::mt19937 random(27);
    for (int round = 0; round < 300; ++round) {
        std::string bytes = whole;
        const int changes = 1 + static_cast<int>(random() % 8);
        for (int i = 0; i < changes; ++i) {
            // Changes fall after the header, so the file is still taken as history and the record
            // parsing is what gets exercised.
            const size_t at = history_header_size + random() % (bytes.size() - history_header_size);
            switch (random() % 3) {
                case 0: bytes[at] = static_cast<char>(random()); break;
                case 1: bytes.insert(at, 1, static_cast<char>(random())); break;
                // std::string::erase stops at the end of the string, so a count running past it
                // just removes what is left.
                default: bytes.erase(at, 1 + random() % 16); break;
            }
        }
        write_bytes(path, bytes);
        const LoadedHistory loaded = load_history(rig.folder, HistoryKind::Fine, 0, UINT64_MAX);
        // Whatever is lost, each point's CPU must lie in [0, 1] and each id it lists must index
        // loaded.apps.
        for (const HistoryPoint& p : loaded.points) {
            ASSERT_GE(p.cpu, 0.0f);
            ASSERT_LE(p.cpu, 1.0f);
            for (const uint32_t app : p.started) ASSERT_LT(app, loaded.apps.size());
            for (const uint32_t app : p.ended) ASSERT_LT(app, loaded.apps.size());
            for (const AppPoint& a : p.apps) ASSERT_LT(a.app, loaded.apps.size());
        }
    }
}

// add_history_point takes a point and its lists separately. The list lengths vary with i: 0–6
// started ids, an ended id every third point, 0–4 app entries. After all 100 points are added,
// each point's views must still show its own values.
TEST(HistoryLoader, PointsAddedByHandKeepTheirLists) {
    // However many points are added, each must still see its own lists.
    LoadedHistory history;
    for (uint32_t i = 0; i < 100; ++i) {
        HistoryPoint point;
        point.time = i;
        HistoryPointLists lists;
        for (uint32_t k = 0; k < i % 7; ++k) lists.started.push_back(i * 10 + k);
        if (i % 3 == 0) lists.ended = {i};
        for (uint32_t k = 0; k < i % 5; ++k) lists.apps.push_back(AppPoint{i, 0, uint64_t{k}, 0, std::nullopt, std::nullopt});
        add_history_point(history, point, lists);
    }
    for (uint32_t i = 0; i < 100; ++i) {
        const HistoryPoint& p = history.points[i];
        ASSERT_EQ(p.started.size(), i % 7);
        for (uint32_t k = 0; k < p.started.size(); ++k) EXPECT_EQ(p.started[k], i * 10 + k);
        EXPECT_EQ(ids_of(p.ended), i % 3 == 0 ? std::vector<uint32_t>{i} : std::vector<uint32_t>{});
        ASSERT_EQ(p.apps.size(), i % 5);
        for (uint32_t k = 0; k < p.apps.size(); ++k) {
            EXPECT_EQ(p.apps[k].app, i);
            EXPECT_EQ(p.apps[k].memory, k);
        }
    }
}

namespace {

// Absent values print as "-" so they cannot be confused with zero in the compared text.
std::string optional_text(const std::optional<float>& value) { return value ? fmt::format("{}", *value) : "-"; }
std::string optional_text(const std::optional<double>& value) { return value ? fmt::format("{}", *value) : "-"; }

// Every figure of a point, its lists given as app keys.
struct PointText {
    // The time is kept beside the text so read_text can sort points without parsing them.
    uint64_t time = 0;
    std::string text;
};

// Both sides of the comparison format points here, so any difference in a figure shows up as a
// text mismatch.
std::string point_text(uint64_t time, uint32_t seconds, float cpu, uint64_t used,
                       uint64_t total, double disk, std::optional<float> gpu, bool net, double down, double up,
                       bool first_in_file) {
    return fmt::format("{} {} {} {} {} {} {} {} {} {} {}", time, seconds, cpu, used, total, disk, optional_text(gpu), net,
                       down, up, first_in_file);
}

// apps.at throws for an index past the end, which fails the test rather than reading out of
// bounds.
std::string app_point_text(const std::vector<HistoryApp>& apps, uint32_t app, float cpu, uint64_t memory, double disk,
                           std::optional<float> gpu, std::optional<double> net) {
    return fmt::format(" {}:{}/{}/{}/{}/{}", apps.at(app).key, cpu, memory, disk, optional_text(gpu), optional_text(net));
}

// Each app is written as key=name/path, with "-" for no path.
std::string apps_text(const std::vector<HistoryApp>& apps) {
    std::string text;
    for (const HistoryApp& app : apps) text += fmt::format("{}={}/{};", app.key, app.name, app.path.value_or("-"));
    return text;
}

// What a load gives, as text.
std::string loaded_text(const LoadedHistory& loaded) {
    std::string text = apps_text(loaded.apps) + "\n";
    for (const HistoryPoint& p : loaded.points) {
        text += point_text(p.time, p.seconds, p.cpu, p.memory_used, p.memory_total, p.disk, p.gpu, p.net,
                           p.net_down, p.net_up, p.first_in_file);
        // Started apps are marked "+key" and ended ones "-key", so lists compare by key rather
        // than by index.
        for (const uint32_t app : p.started) text += " +" + loaded.apps.at(app).key;
        for (const uint32_t app : p.ended) text += " -" + loaded.apps.at(app).key;
        for (const AppPoint& a : p.apps) text += app_point_text(loaded.apps, a.app, a.cpu, a.memory, a.disk, a.gpu, a.net);
        text += "\n";
    }
    return text;
}

// The same text from the record reader, applying the loader's rules by hand: one app per key in
// order of first definition, named by the last definition read, points in time order.
std::string read_text(const std::vector<std::string>& files) {
    std::vector<HistoryApp> apps;
    std::vector<PointText> points;
    for (const std::string& bytes : files) {
        HistoryFileReader reader(bytes);
        // Ids are local to a file, so the id map starts empty for each file.
        std::map<uint32_t, uint32_t> index_of_id;
        // Only a file's first sample is marked first_in_file.
        bool first = true;
        for (;;) {
            const HistoryFileReader::Item item = reader.next();
            if (item == HistoryFileReader::Item::End) break;
            if (item == HistoryFileReader::Item::Definition) {
                const HistoryDefinition& d = reader.definition();
                auto found = std::find_if(apps.begin(), apps.end(), [&](const HistoryApp& a) { return a.key == d.key; });
                // A key not seen before is appended, so app order follows first definition across
                // all files.
                if (found == apps.end()) found = apps.insert(apps.end(), HistoryApp{std::string(d.key), {}, {}});
                // Every definition, even for a known key, overwrites the name and path, so the
                // last definition read wins.
                found->name = d.name;
                found->path = d.path ? std::optional<std::string>(*d.path) : std::nullopt;
                // The id points at the merged app for the rest of this file only.
                index_of_id[d.id] = static_cast<uint32_t>(found - apps.begin());
                continue;
            }
            const HistoryRecord& s = reader.sample();
            std::string text = point_text(s.time, s.seconds, s.cpu, s.memory_used, s.memory_total, s.disk, s.gpu,
                                          s.net, s.net_down, s.net_up, first);
            first = false;
            for (const uint32_t id : s.started) text += " +" + apps.at(index_of_id.at(id)).key;
            for (const uint32_t id : s.ended) text += " -" + apps.at(index_of_id.at(id)).key;
            for (const HistoryEntry& e : s.entries)
                text += app_point_text(apps, index_of_id.at(e.id), e.cpu, e.memory, e.disk, e.gpu, e.net);
            points.push_back({s.time, text});
        }
    }
    // A stable sort keeps equal times in reading order, as the loader is expected to.
    std::stable_sort(points.begin(), points.end(), [](const PointText& a, const PointText& b) { return a.time < b.time; });
    std::string text = apps_text(apps) + "\n";
    for (const PointText& p : points) text += p.text + "\n";
    return text;
}

// Every point's lists lie inside the lists the load holds (not in storage since freed).
bool views_its_own_lists(const LoadedHistory& loaded) {
    // A view passes if it is empty or lies wholly within the data of one held vector.
    const auto inside = [&](auto view, auto member) {
        const std::less_equal<const void*> not_after;  // a total order, across blocks too
        return view.empty() || std::any_of(loaded.lists.begin(), loaded.lists.end(), [&](const HistoryLists& lists) {
                   // The member pointer picks the ids or the apps vector of each HistoryLists.
                   const auto& held = lists.*member;
                   return not_after(held.data(), view.data()) &&
                          not_after(view.data() + view.size(), held.data() + held.size());
               });
    };
    return std::all_of(loaded.points.begin(), loaded.points.end(), [&](const HistoryPoint& p) {
        // Started and ended views both come from the ids storage; entries come from the apps
        // storage.
        return inside(p.started, &HistoryLists::ids) && inside(p.ended, &HistoryLists::ids) &&
               inside(p.apps, &HistoryLists::apps);
    });
}

// Frames any payload under any tag, so tests can insert record kinds the loader does not know.
std::string record(uint8_t tag, std::string_view payload) {
    std::string out;
    write_history_record(out, tag, payload);
    return out;
}

}  // namespace

// Damaged, cut and oddly built files load exactly as the record reader reads them.
TEST(HistoryLoader, LoadsWhatTheRecordReaderReads) {
    RecorderRig rig;
    // The busy app sets GPU, network and a path, and one key is non-ASCII, so optional fields and
    // multi-byte text are part of the comparison.
    AppSample busy = app_sample("busy", 0.5f, 300 << 20, 4'096);
    busy.gpu = 0.25f;
    busy.net = 12'800;
    busy.path = "c:\\apps\\busy.exe";
    const HistorySample sample = pc_sample({busy, app_sample("idle"), app_sample("éclair", 0.1f)});
    rig.ticks(history_t0, history_t0 + 130, 1, sample);
    // A second file begins at t0+600 with "idle" continuing and "later" new. It stays untouched
    // while the first file is damaged.
    rig.ticks(history_t0 + 600, history_t0 + 660, 1, pc_sample({app_sample("idle"), app_sample("later", 0.2f)}));
    close_history(rig.recorder);
    const std::string first_path = join_path(rig.folder, history_file_name(HistoryKind::Fine, history_t0));
    const std::string second = read_bytes(join_path(rig.folder, history_file_name(HistoryKind::Fine, history_t0 + 600)));
    const std::string whole = read_bytes(first_path);
    std::vector<bool> is_sample;
    const std::vector<size_t> ends = record_ends(whole, is_sample);
    // The cases index record ends up to ends[6], so at least nine records must exist.
    ASSERT_GT(ends.size(), 8u);

    const auto inserted = [&](size_t at, std::string_view bytes) {
        return whole.substr(0, at) + std::string(bytes) + whole.substr(at);
    };
    const auto flipped = [&](size_t at) {
        std::string bytes = whole;
        bytes[at] = static_cast<char>(bytes[at] ^ 0x10);
        return bytes;
    };
    std::string big_id = std::string(1, '\x90') + "\xa2\x04";  // 70,000
    std::string big_definition = big_id;
    put_history_string(big_definition, "big");
    put_history_string(big_definition, "Big");
    put_history_string(big_definition, "=");
    std::string big_sample;
    for (const uint64_t v : {uint64_t{3}, uint64_t{5}, uint64_t{9}, uint64_t{1}, uint64_t{2}, uint64_t{0}, uint64_t{0}})
        put_history_varint(big_sample, v);
    big_sample += "\x01" + big_id + "\x00\x01" + big_id + std::string("\x05\x01\x00\x03", 4);
    std::string bad_text = "\x09";
    put_history_string(bad_text, "\xc3\x28");
    put_history_string(bad_text, "Bad");
    put_history_string(bad_text, "");

    struct Case {
        const char* what;
        std::string bytes;
    };
    // Cases cut the file at and inside records and the header, add a stray byte, flip bytes at
    // known offsets relative to record ends, change the opening bytes, and insert undefined ids,
    // unknown kinds, invalid text and a large id.
    const Case cases[] = {
        {"whole", whole},
        {"cut inside the last record", whole.substr(0, whole.size() - 3)},
        // The next file holds more than this one made room for.
        {"only the first records", whole.substr(0, ends[4])},
        {"cut after the header", whole.substr(0, history_header_size)},
        {"cut inside the header", whole.substr(0, 10)},
        {"one stray byte at the end", whole + "\x02"},
        {"third record's check wrong", flipped(ends[2] - 1)},
        {"sixth record's payload changed", flipped(ends[5] - 6)},
        {"a length byte changed", flipped(ends[6] + 1)},
        {"not a history file", "VNH2" + whole.substr(4)},
        {"a sample naming an undefined id", inserted(ends[6], loaded_sample(7, {999}))},
        {"an unknown record kind", inserted(ends[6], record(9, "skipped"))},
        {"a definition with invalid text", inserted(ends[3], record(history_tag_definition, bad_text))},
        {"an id above 65,535", inserted(ends[6], record(history_tag_definition, big_definition) +
                                                     record(history_tag_sample, big_sample))},
    };
    // Each case overwrites only the first file. The expected text comes from reading the same
    // bytes and the unchanged second file through the reader.
    for (const Case& c : cases) {
        write_bytes(first_path, c.bytes);
        const LoadedHistory loaded = load_history(rig.folder, HistoryKind::Fine, 0, UINT64_MAX);
        // Checked first, because loaded_text reads through these views.
        ASSERT_TRUE(views_its_own_lists(loaded)) << c.what;
        EXPECT_EQ(loaded_text(loaded), read_text({c.bytes, second})) << c.what;
    }
}

// Files that open with the same definitions, byte for byte, or nearly: each loads as the record
// reader reads it, whatever the last file did with those apps and ids.
TEST(HistoryLoader, RepeatedOpeningDefinitions) {
    // Two definitions, plus a copy of b's that differs only in its last byte, build each case's
    // openings.
    const std::string a = definition(0, "a", "Ay");
    const std::string b = definition(1, "b", "Bee");
    const std::string both = a + b;
    std::string damaged_b = b;
    damaged_b.back() = static_cast<char>(damaged_b.back() ^ 0x01);
    struct Case {
        const char* what;
        std::vector<std::string> files;
    };
    const Case cases[] = {
        {"the same opening in every file", {both + loaded_sample(0, {0, 1}), both + loaded_sample(0, {1}),
                                            both + loaded_sample(0, {0})}},
        {"an app renamed after the opening",
         {both + loaded_sample(0, {0, 1}) + definition(0, "a", "Renamed") + loaded_sample(5, {0}),
          both + loaded_sample(0, {0}), both + loaded_sample(0, {0, 1})}},
        {"an app renamed under another id after the opening",
         {both + loaded_sample(0, {0}) + definition(9, "b", "Renamed") + loaded_sample(5, {9}),
          both + loaded_sample(0, {1}), both + loaded_sample(0, {1})}},
        {"an opening that gives an id twice", {a + definition(0, "b", "Bee") + loaded_sample(0, {0}),
                                               a + definition(0, "b", "Bee") + loaded_sample(0, {0}),
                                               a + loaded_sample(0, {0})}},
        {"an opening that gives an app two ids", {a + definition(1, "a", "Ay two") + loaded_sample(0, {0, 1}),
                                                  a + definition(1, "a", "Ay two") + loaded_sample(0, {0}),
                                                  a + definition(1, "a", "Ay two") + loaded_sample(0, {1})}},
        {"the next opening longer", {a + loaded_sample(0, {0}), both + loaded_sample(0, {0, 1}),
                                     both + definition(2, "c", "Sea") + loaded_sample(0, {2})}},
        {"the next opening shorter", {both + loaded_sample(0, {0, 1}), a + loaded_sample(0, {0}),
                                      both + loaded_sample(0, {1})}},
        {"ids swapped", {both + loaded_sample(0, {0, 1}), definition(0, "b", "Bee") + definition(1, "a", "Ay") +
                                                              loaded_sample(0, {0}),
                         both + loaded_sample(0, {0})}},
        {"an opening cut by damage", {a + damaged_b + loaded_sample(0, {0}), both + loaded_sample(0, {1}),
                                      a + damaged_b + loaded_sample(0, {0})}},
        {"a file without samples", {both, both + loaded_sample(0, {1}), both}},
    };
    // Each case writes its files as Five files numbered 600, 1200 and 1800.
    for (const Case& c : cases) {
        ScratchFolder scratch;
        for (size_t i = 0; i < c.files.size(); ++i)
            write_history_file(scratch.path(), HistoryKind::Five, 600 * (i + 1), c.files[i]);
        const LoadedHistory loaded = load_history(scratch.path(), HistoryKind::Five, 0, UINT64_MAX);
        std::vector<std::string> whole;
        for (size_t i = 0; i < c.files.size(); ++i)
            whole.push_back(history_file_header(HistoryKind::Five, 600 * (i + 1)) + c.files[i]);
        EXPECT_EQ(loaded_text(loaded), read_text(whole)) << c.what;
    }
}
