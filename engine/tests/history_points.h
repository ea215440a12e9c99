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

// Appends point with copies of the lists; the views of the points already there stay valid.
inline void add_history_point(LoadedHistory& history, HistoryPoint point, const HistoryPointLists& lists = {}) {
    // Growing the storage moves it: note where every point's lists sit, then point them again.
    struct Places {
        size_t started, ended, apps;
    };
    const auto place = [](auto list, const auto& storage) -> size_t {
        return list.empty() ? 0 : static_cast<size_t>(list.data() - storage.data());
    };
    std::vector<Places> places;
    places.reserve(history.points.size());
    for (const HistoryPoint& p : history.points)
        places.push_back({place(p.started, history.point_ids), place(p.ended, history.point_ids),
                          place(p.apps, history.point_apps)});
    const size_t started = history.point_ids.size();
    history.point_ids.insert(history.point_ids.end(), lists.started.begin(), lists.started.end());
    const size_t ended = history.point_ids.size();
    history.point_ids.insert(history.point_ids.end(), lists.ended.begin(), lists.ended.end());
    const size_t apps = history.point_apps.size();
    history.point_apps.insert(history.point_apps.end(), lists.apps.begin(), lists.apps.end());
    point.started = lists.started;  // only their lengths count below
    point.ended = lists.ended;
    point.apps = lists.apps;
    history.points.push_back(point);
    places.push_back({started, ended, apps});

    const std::span<const uint32_t> ids(history.point_ids);
    const std::span<const AppPoint> figures(history.point_apps);
    for (size_t i = 0; i < history.points.size(); ++i) {
        HistoryPoint& p = history.points[i];
        p.started = ids.subspan(places[i].started, p.started.size());
        p.ended = ids.subspan(places[i].ended, p.ended.size());
        p.apps = figures.subspan(places[i].apps, p.apps.size());
    }
}
