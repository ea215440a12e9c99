/*
 * Builds the History page's timeline pane in one of two sub-tabs. Events passes each event through
 * event_row, which maps its kind index to a word and a tone and keys the row by time. Awake
 * instead fills facts from the awake lines, or shows a reading or not-shown message.
 */
#include "expert/timeline_pane.h"

#include <fmt/format.h>

#include "base/day_and_time.h"
#include "processes/search.h"

namespace {

struct KindLook {
    std::string_view word;
    int32_t tone;
};

// The position in this table is the event kind: kind 2 reads "Crashed" with tone 2, and kind 0
// reads "Started" with tone 3.
constexpr KindLook kind_looks[] = {
    {"Started", 3}, {"Ended", 3},       {"Crashed", 2},         {"Stopped responding", 2}, {"Sleep", 0},
    {"Woke", 0},    {"Windows started", 0}, {"Windows shut down", 0}, {"Lost power", 2},    {"Stop error", 2},
    {"Service", 0}, {"Update", 0},      {"Driver", 0},          {"Clock", 0},              {"Varnoke", 0},
};

// A kind past the table's 15 entries gets an empty word and tone 0, so the row shows no kind word
// instead of reading past the array.
KindLook kind_look(uint8_t kind) { return kind < std::size(kind_looks) ? kind_looks[kind] : KindLook{"", 0}; }

}  // namespace

std::optional<ExpertTableRow> event_row(const TimelineEvent& event, std::string_view filter_text,
                                        const LocalClock& clock) {
    const KindLook look = kind_look(event.kind);
    if (!text_matches_query(filter_text, {std::string(look.word), event.text})) return std::nullopt;
    return ExpertTableRow{{format_day_and_time(event.time, clock), std::string(look.word), event.text},
                          std::to_string(event.time),
                          look.tone};
}

ExpertTable build_timeline_pane(std::string_view sub_tab, const std::vector<TimelineEvent>* events,
                                std::string_view filter_text, const LocalClock& clock, const AwakeLines* awake,
                                const Error* events_failure, OwnSystem system) {
    ExpertTable table;
    table.title = "Timeline";
    table.sub_tabs = {"Events", "Awake"};
    // Any sub-tab name but "Awake", an empty one included, selects Events.
    table.sub_tab = sub_tab == "Awake" ? 1 : 0;
    if (table.sub_tab == 1) {
        auto fact = [&](std::string label, std::string value) {
            table.facts.push_back({std::move(label), std::move(value), 0});
        };
        // What keeps the PC awake comes from Windows' power settings tool.
        if (system == OwnSystem::Linux) {
            fact("Not shown", "Varnoke reads what keeps the PC awake from Windows' power settings, which this system "
                              "does not have.");
            return table;
        }
        // A null awake means the read has not finished. A message, when the read gave one,
        // replaces the lines.
        if (!awake)
            fact("Reading", "Asking Windows.");
        else if (awake->message)
            fact("Not shown", *awake->message);
        else
            for (const std::string& line : awake->lines) fact("", line);
        fact("What woke it", "The Events tab lists each wake with what Windows says woke the PC.");
        return table;
    }
    table.filtered = true;
    set_columns(table, {"When", "What", "Detail"}, {5, 7, 25});
    if (!events) {
        table.empty_text = system == OwnSystem::Linux ? "Reading the records." : "Reading Windows' logs.";
        return table;
    }
    for (const TimelineEvent& event : *events)
        if (auto row = event_row(event, filter_text, clock)) table.rows.push_back(std::move(*row));
    // The summary counts every event read, before filtering, while the rows hold only those that
    // passed the filter.
    table.summary = fmt::format("{}. Click one to move the scrubber there.", counted_text(events->size(), "event", "events"));
    // Linux keeps no event logs of Windows' kind: only Varnoke's own records are there.
    table.empty_text = system == OwnSystem::Linux ? "Nothing happened that Varnoke wrote down."
                                                  : "Nothing happened that Windows or Varnoke wrote down.";
    // A failure to read the logs is both appended to the summary and put in the empty text, so it
    // shows whether or not any rows remain.
    if (events_failure) {
        const std::string missing =
            fmt::format("Windows' events are missing: {} (error {})", events_failure->message, events_failure->code);
        table.summary += " " + missing;
        table.empty_text = missing;
    }
    return table;
}
