#pragma once
// Histories built by hand for the tests and the benchmark, as the loader would give them.

#include <span>
#include <vector>

#include "history/loader.h"

// A point's lists.
struct HistoryPointLists {
    std::vector<uint32_t> started = {};
    std::vector<uint32_t> ended = {};
    std::vector<AppPoint> apps = {};
};

// Appends point with copies of the lists in a block of their own; the views of the points
// already there stay valid.
inline void add_history_point(LoadedHistory& history, HistoryPoint point, const HistoryPointLists& lists = {}) {
    HistoryLists& block = history.lists.emplace_back();
    block.ids = lists.started;
    block.ids.insert(block.ids.end(), lists.ended.begin(), lists.ended.end());
    block.apps = lists.apps;
    const std::span<const uint32_t> ids(block.ids);
    point.started = ids.first(lists.started.size());
    point.ended = ids.subspan(lists.started.size());
    point.apps = block.apps;
    history.points.push_back(point);
}
