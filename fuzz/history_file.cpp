// A history file's bytes, read record by record: every figure is in its range, every id that a
// sample names was defined before it, the definitions written back read the same, and the bytes
// up to the last good record read again to the same records without damage.
#include "history/files.h"
#include "history/record_decoding.h"

#include <algorithm>
#include <string>
#include <vector>

#include "fuzz_check.h"

namespace {

struct Read {
    std::vector<std::string> definitions;  // written back, one record each
    size_t samples = 0;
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes = fuzz_text(data, size);
    const Read read = read_file(bytes);
    fuzz_check(read.good_bytes <= bytes.size(), "good bytes lie within the file");
    if (!HistoryFileReader(bytes).number()) return 0;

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
