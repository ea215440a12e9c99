// The search box text: words are whole lower-case pieces, and every filter, written back as the
// user would type it (a resource's threshold in its own unit: percent, kilobytes or a count),
// reads back to the same filter, so no threshold lies outside what its unit can say.
#include "processes/search.h"

#include <fmt/format.h>

#include "base/unicode.h"
#include "fuzz_check.h"

namespace {

// Thresholds from here up lose whole units to the double that the parser reads them through.
constexpr uint64_t exact_limit = uint64_t{1} << 50;

std::string_view key_text(SearchResource resource) {
    switch (resource) {
    case SearchResource::Cpu: return "cpu";
    case SearchResource::Gpu: return "gpu";
    case SearchResource::Memory: return "mem";
    case SearchResource::Disk: return "disk";
    case SearchResource::Threads: return "threads";
    case SearchResource::Handles: return "handles";
    }
    return "?";
}

std::string_view op_text(CompareOp op) {
    switch (op) {
    case CompareOp::Greater: return ">";
    case CompareOp::AtLeast: return ">=";
    case CompareOp::Less: return "<";
    case CompareOp::AtMost: return "<=";
    case CompareOp::Equal: return "=";
    }
    return "?";
}

// Hundredths of a percent as a percent, bytes as kilobytes (a 1/1024 has ten decimals), counts.
std::string threshold_text(SearchResource resource, uint64_t t) {
    switch (resource) {
    case SearchResource::Cpu:
    case SearchResource::Gpu: return fmt::format("{}.{:02}%", t / 100, t % 100);
    case SearchResource::Memory:
    case SearchResource::Disk: return fmt::format("{}.{:010}k", t / 1024, t % 1024 * 9'765'625);
    case SearchResource::Threads:
    case SearchResource::Handles: return fmt::format("{}", t);
    }
    return "?";
}

struct FilterText {
    std::string operator()(const ResourceFilter& f) const {
        return fmt::format("{}{}{}", key_text(f.resource), op_text(f.op), threshold_text(f.resource, f.threshold));
    }
    std::string operator()(const NameFilter& f) const { return "name:" + f.text; }
    std::string operator()(const PathFilter& f) const { return "path:" + f.text; }
    std::string operator()(const PidFilter& f) const { return fmt::format("pid:{}", f.pid); }
    std::string operator()(const ParentFilter& f) const { return fmt::format("parent:{}", f.pid); }
};

bool same_filter(const SearchFilter& a, const SearchFilter& b) {
    const auto* ra = std::get_if<ResourceFilter>(&a);
    const auto* rb = std::get_if<ResourceFilter>(&b);
    if (!ra || !rb || ra->threshold < exact_limit) return a == b;
    // Past the exact range: the same filter within the double's precision.
    const uint64_t diff = ra->threshold > rb->threshold ? ra->threshold - rb->threshold : rb->threshold - ra->threshold;
    return ra->resource == rb->resource && ra->op == rb->op && diff <= ra->threshold / (uint64_t{1} << 40);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const SearchQuery query = parse_search(fuzz_text(data, size));
    std::string written;
    for (const std::string& word : query.words) {
        fuzz_check(!word.empty(), "no word is empty");
        fuzz_check(split_white_space(word).size() == 1 && split_white_space(word)[0] == word, "a word holds no white space");
        fuzz_check(unicode_lower(word) == word, "a word is lower case");
        written += word + " ";
    }
    for (const SearchFilter& filter : query.filters) written += std::visit(FilterText{}, filter) + " ";

    const SearchQuery again = parse_search(written);
    fuzz_check(again.words == query.words, "the words read back the same");
    fuzz_check(again.filters.size() == query.filters.size(), "every filter reads back as a filter");
    for (size_t i = 0; i < query.filters.size(); ++i) {
        fuzz_check(same_filter(query.filters[i], again.filters[i]), "each filter reads back the same, in its unit's range");
    }
    return 0;
}
