// A history file's bytes, read record by record: every figure is in its range, every id that a
// sample names was defined before it, the definitions written back read the same, and the bytes
// up to the last good record read again to the same records without damage. The loader, given
// the file and a copy with one bit changed after the header (where its last byte says) (which repeats most of the first's
// definitions byte for byte, and may change one of them or its check), loads what the reader
// reads from each, its lists naming only apps it has.
#include "history/files.h"
#include "history/loader.h"
#include "history/record_decoding.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "sys/env.h"
#include "sys/files.h"
#include "sys/held_data_folder.h"

namespace {

struct Read {
    std::vector<std::string> definitions;  // written back, one record each
    size_t samples = 0;
    size_t ids = 0;  // started and ended
    size_t entries = 0;
    size_t good_bytes = 0;
    bool damaged = false;
};

bool in_share_range(float share) { return share >= 0 && share <= 1; }

Read read_file(std::string_view bytes) {
    HistoryFileReader reader(bytes);
    Read read;
    std::vector<uint32_t> defined;
    const auto is_defined = [&](uint32_t id) { return std::find(defined.begin(), defined.end(), id) != defined.end(); };
    for (;;) {
        const HistoryFileReader::Item item = reader.next();
        if (item == HistoryFileReader::Item::End) break;
        if (item == HistoryFileReader::Item::Definition) {
            const HistoryDefinition& d = reader.definition();
            std::string payload;
            put_history_varint(payload, d.id);
            put_history_string(payload, d.key);
            put_history_string(payload, d.name);
            put_history_string(payload, d.path ? (*d.path == d.key ? std::string_view("=") : *d.path) : std::string_view());
            std::string record;
            write_history_record(record, history_tag_definition, payload);
            read.definitions.push_back(std::move(record));
            defined.push_back(d.id);
            continue;
        }
        const HistoryRecord& s = reader.sample();
        ++read.samples;
        read.ids += s.started.size() + s.ended.size();
        read.entries += s.entries.size();
        fuzz_check(in_share_range(s.cpu), "the processor share is 0..1");
        fuzz_check(!s.gpu || in_share_range(*s.gpu), "the GPU share is 0..1");
        fuzz_check(s.started.size() <= history_list_cap && s.ended.size() <= history_list_cap &&
                       s.entries.size() <= history_list_cap,
                   "lists stay within the cap");
        for (const uint32_t id : s.started) fuzz_check(is_defined(id), "started ids are defined");
        for (const uint32_t id : s.ended) fuzz_check(is_defined(id), "ended ids are defined");
        for (const HistoryEntry& e : s.entries) {
            fuzz_check(is_defined(e.id), "entry ids are defined");
            fuzz_check(in_share_range(e.cpu) && (!e.gpu || in_share_range(*e.gpu)), "app shares are 0..1");
            fuzz_check(!e.net || *e.net >= 0, "app network figures are not negative");
        }
    }
    read.good_bytes = reader.good_bytes();
    read.damaged = reader.damaged();
    return read;
}

// Loads the bytes and the changed copy as two files of a folder of its own and checks them
// against what the reader reads of each.
void check_loader(std::string_view bytes, uint64_t number, const Read& read) {
    // Made once, gone when the run ends.
    static const struct Scratch {
        std::string path = join_path(temp_folder(), "varnoke-fuzz-history-" + std::to_string(getpid()));
        ~Scratch() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } scratch;
    fuzz_check(static_cast<bool>(create_folders(scratch.path)), "the scratch folder is made");
    std::string changed(bytes);
    if (changed.size() > history_header_size) {
        // The last byte chooses where.
        const size_t at = history_header_size + static_cast<unsigned char>(changed.back()) % (changed.size() - history_header_size);
        changed[at] = static_cast<char>(changed[at] ^ 1);
    }
    const Read changed_read = read_file(changed);
    const uint64_t second = number < UINT64_MAX ? number + 1 : number - 1;
    const std::string paths[] = {join_path(scratch.path, history_file_name(HistoryKind::Five, number)),
                                 join_path(scratch.path, history_file_name(HistoryKind::Five, second))};
    fuzz_check(write_file_atomically(paths[0], bytes) && write_file_atomically(paths[1], changed),
               "the scratch files are written");
    const LoadedHistory loaded = load_history(scratch.path, HistoryKind::Five, 0, UINT64_MAX);
    for (const std::string& path : paths) {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
    fuzz_check(loaded.points.size() == read.samples + changed_read.samples,
               "the loader loads every sample the reader reads");
    size_t ids = 0, entries = 0;
    for (const HistoryPoint& p : loaded.points) {
        ids += p.started.size() + p.ended.size();
        entries += p.apps.size();
        for (const uint32_t app : p.started) fuzz_check(app < loaded.apps.size(), "started apps are loaded");
        for (const uint32_t app : p.ended) fuzz_check(app < loaded.apps.size(), "ended apps are loaded");
        for (const AppPoint& a : p.apps) fuzz_check(a.app < loaded.apps.size(), "entry apps are loaded");
    }
    fuzz_check(ids == read.ids + changed_read.ids && entries == read.entries + changed_read.entries,
               "the loader's lists are the reader's");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes = fuzz_text(data, size);
    const Read read = read_file(bytes);
    fuzz_check(read.good_bytes <= bytes.size(), "good bytes lie within the file");
    const std::optional<uint64_t> number = HistoryFileReader(bytes).number();
    if (!number) return 0;
    check_loader(bytes, *number, read);

    const Read again = read_file(bytes.substr(0, read.good_bytes));
    fuzz_check(!again.damaged && again.samples == read.samples && again.definitions == read.definitions,
               "the good records read again the same");
    for (const std::string& record : read.definitions) {
        const std::string file = history_file_header(HistoryKind::Fine, 0) + record;
        HistoryFileReader one(file);
        fuzz_check(one.next() == HistoryFileReader::Item::Definition, "a definition written back reads");
    }
    return 0;
}
