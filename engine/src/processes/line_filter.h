#pragma once
// Whether an app line matches the search box, as a whole or through some of its processes,
// and the note that says why when a word was found only in the lead program's file facts.

#include <optional>
#include <string>
#include <vector>

#include "processes/grouping.h"
#include "processes/search.h"

// One matching process of a line: its place among the line's members and its note.
struct MemberMatch {
    size_t member = 0;
    std::optional<std::string> note;
    bool operator==(const MemberMatch&) const = default;
};

// A line that matches: whole (members empty; note optional), or through the listed members.
struct LineMatch {
    bool whole = true;
    std::optional<std::string> note;
    std::vector<MemberMatch> members;
    bool operator==(const LineMatch&) const = default;
};

// The line's figures that resource filters are tested on.
MatchContext line_context(const AppGroup& line);

// The line tried as a whole first (filters on its figures, words in its name, second name and
// description, then in the lead's file name, description, maker and path), then process by
// process. None when nothing of the line matches.
std::optional<LineMatch> filter_line(const AppGroup& line, const SearchQuery& query);
