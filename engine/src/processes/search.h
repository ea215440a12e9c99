#pragma once
// The search box: its text read as words and, in the expert view, filters ("cpu>5", "mem>1.5g",
// "pid:42", "name:chrome"), and whether a process matches it, with the reason when a word was
// found only in a field that the row does not show.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "processes/grouping.h"

// The threshold's unit: Cpu and Gpu hundredths of a percent, Memory bytes, Disk bytes per
// second, Threads and Handles counts.
enum class SearchResource : uint8_t { Cpu = 0, Gpu = 1, Memory = 2, Disk = 3, Threads = 4, Handles = 5 };

// Written ">", ">=", "<", "<=" and "=" (any run of "=").
enum class CompareOp : uint8_t { Greater = 0, AtLeast = 1, Less = 2, AtMost = 3, Equal = 4 };

struct ResourceFilter {
    SearchResource resource = SearchResource::Cpu;
    CompareOp op = CompareOp::Greater;
    uint64_t threshold = 0;
    bool operator==(const ResourceFilter&) const = default;
};
struct NameFilter {
    std::string text;  // lower case
    bool operator==(const NameFilter&) const = default;
};
struct PathFilter {
    std::string text;  // lower case
    bool operator==(const PathFilter&) const = default;
};
struct PidFilter {
    uint32_t pid = 0;
    bool operator==(const PidFilter&) const = default;
};
struct ParentFilter {
    uint32_t pid = 0;
    bool operator==(const ParentFilter&) const = default;
};
using SearchFilter = std::variant<ResourceFilter, NameFilter, PathFilter, PidFilter, ParentFilter>;

// All words must be found and all filters must hold; an empty query matches everything.
struct SearchQuery {
    std::vector<std::string> words;  // lower case
    std::vector<SearchFilter> filters;
    bool operator==(const SearchQuery&) const = default;
};

// What a filter is tried against: one process, or an app line with its members' figures summed.
struct MatchContext {
    std::vector<std::string> names;  // display name and file name
    std::vector<uint32_t> pids;
    std::vector<uint32_t> parents;
    bool gpu_known = false;
    float gpu_share = 0;  // 0..1
    uint64_t memory = 0;  // private working set, bytes
    double disk = 0;      // bytes per second read and written
    uint64_t threads = 0;
    uint64_t handles = 0;
    std::optional<std::string> path;
    float cpu_share = 0;  // 0..1 of the whole PC
};

struct MatchResult {
    bool matched = false;
    std::optional<std::string> reason;  // why, when a word was only in a hidden field
    bool operator==(const MatchResult&) const = default;
};

// The fields searched only when a word is not in the row's own texts, in the order tried.
enum class HiddenField : uint8_t {
    Window = 0,
    Service = 1,
    FileName = 2,
    Description = 3,
    Maker = 4,
    Path = 5,
    CommandLine = 6,
};

// The expert view's reading: words and filters. A piece that is not a valid filter is a word.
SearchQuery parse_search(std::string_view text);

// Every piece a word, lower-cased.
SearchQuery search_words(std::string_view text);

bool filter_matches(const SearchFilter& filter, const MatchContext& context);

// One process against the whole query; line_name is the name of the process's app line.
MatchResult match_process(const SearchQuery& query, std::string_view line_name, const ProcessInfo& process);

// Where the lower-case word occurs in text ignoring case (the start of the character the match
// begins in), or none. An empty word is found at 0.
std::optional<size_t> contains_folded(std::string_view text, std::string_view word);

// As contains_folded; for Path and CommandLine the match must also begin a word of the text
// (not follow a letter or digit).
std::optional<size_t> field_contains(HiddenField field, std::string_view text, std::string_view word);

// The reason shown for a match at byte position in a field's text, e.g. "Window: Inbox" or
// "Path: …\Programs\Mail\mail.exe".
std::string match_reason(HiddenField field, std::string_view text, size_t position);

// The expert tables' filter: every piece of the filter text occurs in one of the texts,
// ignoring case. An empty filter text keeps every row.
bool text_matches_query(std::string_view filter_text, const std::vector<std::string>& texts);
