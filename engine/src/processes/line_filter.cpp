#include "processes/line_filter.h"

#include <variant>

namespace {

bool in_own_texts(const AppGroup& line, const std::string& word) {
    return contains_folded(line.name, word) || (line.subtitle && contains_folded(*line.subtitle, word)) ||
           contains_folded(line.description, word);
}

// The note of a word found in the lead's file facts, or none when it is not there.
std::optional<std::string> fact_note(const ProcessFacts& facts, const std::string& word) {
    const std::pair<HiddenField, const std::optional<std::string>*> fields[] = {
        {HiddenField::Description, &facts.description},
        {HiddenField::Maker, &facts.company},
        {HiddenField::Path, &facts.image_path},
    };
    if (const std::optional<size_t> at = field_contains(HiddenField::FileName, facts.name, word))
        return match_reason(HiddenField::FileName, facts.name, *at);
    for (const auto& [field, text] : fields) {
        if (!*text) continue;
        if (const std::optional<size_t> at = field_contains(field, **text, word))
            return match_reason(field, **text, *at);
    }
    return std::nullopt;
}

// The whole line against the query: none when it fails, else the note (possibly none).
std::optional<std::optional<std::string>> whole_line_match(const AppGroup& line, const SearchQuery& query) {
    if (!query.filters.empty()) {
        const MatchContext context = line_context(line);
        for (const SearchFilter& filter : query.filters)
            if (!filter_matches(filter, context)) return std::nullopt;
    }
    std::optional<std::string> note;
    for (const std::string& word : query.words) {
        if (in_own_texts(line, word)) continue;
        if (!line.facts) return std::nullopt;
        std::optional<std::string> found = fact_note(*line.facts, word);
        if (!found) return std::nullopt;
        if (!note) note = std::move(found);
    }
    return note;
}

}  // namespace

MatchContext line_context(const AppGroup& line) {
    MatchContext context;
    context.names.push_back(line.name);
    if (line.facts) {
        context.names.push_back(line.facts->name);
        context.path = line.facts->image_path;
    }
    for (const ProcessInfo& member : line.members) {
        context.pids.push_back(member.pid);
        context.parents.push_back(member.parent_pid);
        context.threads += member.threads;
        context.handles += member.handles;
    }
    context.gpu_known = line.gpu_share.has_value();
    context.gpu_share = line.gpu_share.value_or(0.0f);
    context.memory = line.private_bytes;
    context.disk = line.io_bytes_per_sec;
    context.cpu_share = line.cpu_share;
    return context;
}

std::optional<LineMatch> filter_line(const AppGroup& line, const SearchQuery& query) {
    if (query.words.empty() && query.filters.empty()) return LineMatch{};
    if (std::optional<std::optional<std::string>> note = whole_line_match(line, query))
        return LineMatch{true, std::move(*note), {}};
    LineMatch match{false, std::nullopt, {}};
    for (size_t i = 0; i < line.members.size(); ++i) {
        MatchResult result = match_process(query, line.name, line.members[i]);
        if (result.matched) match.members.push_back({i, std::move(result.reason)});
    }
    if (match.members.empty()) return std::nullopt;
    if (line.members.size() == 1) return LineMatch{true, std::move(match.members.front().note), {}};
    return match;
}
