#pragma once
// The row records that the page models build and the window's lists show: plain values with
// field-wise equality, so that a list rewrites only the rows that changed. Texts are UTF-8;
// an image is the URL the window loads ("image://icons/<lower-cased path>",
// "image://charts/<name>?g=<generation>"), empty for none. A real that is not a number never
// compares equal, so a row carrying one is rewritten every time.

#include <cstdint>
#include <string>
#include <vector>

// The main window's pages, as MainWindow.current_page holds them.
enum class PageId : int32_t {
    Monitor = 0,
    History = 1,
    DiskAndNetwork = 2,
    Rules = 3,
    ActionLog = 4,
    Windows = 5,
    Startup = 6,
    SystemInfo = 7,
    LockedFiles = 8,
    Report = 9,
    Settings = 10,
    About = 11,
    Now = 12,
};

// One button of a row or panel.
struct RowAction {
    std::string label;
    int32_t code = 0;        // handed to the handler when the button is pressed
    bool suggested = false;  // drawn as the suggested button

    bool operator==(const RowAction&) const = default;
};

// One line of the process list.
struct ProcessRow {
    bool actionable = false;      // actions may be offered
    int32_t chart_mark = 0;       // 1-based live-chart series drawing this line; 0 none
    int32_t count = 0;            // line rows: its number of processes
    double cpu_level = 0;         // processor bar level, 0 to 1
    bool cpu_idle = false;
    bool current = false;         // the focused row
    bool disk_idle = false;
    bool expandable = false;
    bool expanded = false;
    bool gpu_idle = false;
    bool growing = false;         // its memory keeps growing
    bool has_children = false;
    bool has_icon = false;
    bool has_window = false;
    int32_t kind = 0;             // 0 category heading, 1 line, 2 process, 3 detail line
    bool limited = false;
    bool lowered = false;
    bool no_memory = false;
    bool new_today = false;
    bool paused = false;
    int32_t pid = 0;              // process rows: the process id; 0 otherwise
    bool selected = false;
    bool not_responding = false;
    std::string cpu;
    std::string disk;
    std::string gpu;              // empty without a GPU figure
    std::string icon;
    std::string initial;
    std::string key;              // the key of the line the row belongs to
    std::string note;             // the second text line
    std::string memory;
    std::string name;             // the shown name, or the heading
    std::string pid_text;         // the pid while Nerd out is on

    bool operator==(const ProcessRow&) const = default;
};

// The detail card of the selected process line.
struct DetailPanel {
    int32_t outcome_kind = 0;
    bool asks_twice = false;
    bool confirming = false;
    int32_t verdict = 0;       // 0 none, 1 safe to end, 2 end with care, 3 leave it running
    bool focus_cancel = false;  // the question's focus starts on Cancel, not on the suggested answer
    std::string if_ended;
    std::string notes;
    std::string more;
    std::string title;
    std::string notice;        // why no actions are offered
    std::string outcome;
    std::string state_notes;
    std::string question;
    std::string hang;
    std::string verdict_word;
    std::string what;

    bool operator==(const DetailPanel&) const = default;
};

// One fact of the detail card.
struct DetailFactRow {
    std::string label;
    std::string value;
    bool is_path = false;  // the value is a file path

    bool operator==(const DetailFactRow&) const = default;
};

// One row of the Action log.
struct ActionLogRow {
    std::string note;
    std::string status;
    std::string text;
    std::string time;
    std::string undo_label;
    int32_t id = 0;
    int32_t is_entry = 0;    // 0 heading row, 1 entry row
    int32_t has_error = 0;

    bool operator==(const ActionLogRow&) const = default;
};

// One row of the Windows page.
struct WindowRow {
    std::string subtitle;
    std::string initial;
    std::string key;                   // the window's key, handed back when the row is chosen
    std::string badge1;
    std::string badge2;
    std::string title;
    std::string icon;
    int32_t kind = 0;                  // 0 group heading, 1 window, 2 detail row
    bool has_icon = false;
    bool badge1_alert = false;
    bool badge2_alert = false;
    bool minimised_or_hidden = false;
    bool selected = false;

    bool operator==(const WindowRow&) const = default;
};

// One app line of the History lists.
struct HistoryRow {
    int32_t kind = 0;            // the line's colour number; 0 none
    bool has_icon = false;
    bool idle = false;           // drawn dimmed
    bool selected = false;
    std::string processor_text;
    std::string disk_text;
    std::string gpu_text;
    std::string icon;
    std::string initial;
    std::string key;
    std::string memory_text;
    std::string name;
    std::string network_text;

    bool operator==(const HistoryRow&) const = default;
};

// One process holding the looked-up file or folder.
struct LockedHolderRow {
    bool has_icon = false;
    int32_t pid = 0;
    std::vector<RowAction> actions;  // its buttons
    std::string holds;
    std::string icon;
    std::string initial;
    std::string name;
    std::string role;

    bool operator==(const LockedHolderRow&) const = default;
};

// One summary line with a small graph on the System info page.
struct SummaryRow {
    bool has_graph = false;
    std::string caption;
    std::string graph;
    std::string note;
    std::string value;

    bool operator==(const SummaryRow&) const = default;
};

// One part tile of the System info page.
struct SummaryPartRow {
    int32_t level = 0;     // 0 no concern, else 2 or more
    std::string headline;  // the live status line
    std::string key;
    std::string title;
    std::string detail;    // the name line
    std::string note;      // the concern line

    bool operator==(const SummaryPartRow&) const = default;
};

// One entry of the System info page's part list.
struct SummaryNavRow {
    std::string key;
    std::string title;
    int32_t level = 0;  // above 1: the part needs attention

    bool operator==(const SummaryNavRow&) const = default;
};

// One fact of a part's facts block.
struct PartRow {
    std::string label;
    std::string value;
    std::string note;
    int32_t tone = 0;   // 0 plain, 2 needs attention

    bool operator==(const PartRow&) const = default;
};

// One facts block of the chosen part.
struct PartSection {
    std::string title;          // the caption
    std::string subtitle;       // the headline
    std::vector<PartRow> rows;

    bool operator==(const PartSection&) const = default;
};

// One bar of a sensor section's bar columns.
struct CoreBar {
    std::string label;
    double value = 0;
    double second_value = 0;
    bool has_second_value = false;

    bool operator==(const CoreBar&) const = default;
};

// The scale under a sensor meter.
struct MeterStats {
    std::string lowest_text;
    std::string highest_text;
    std::string min_text;
    std::string max_text;
    double now_pos = 0;
    double min_pos = 0;
    double max_pos = 0;
    double mark_pos = 0;

    bool operator==(const MeterStats&) const = default;
};

// One meter of a sensor section.
struct OverviewMeter {
    std::string label;
    std::string now;
    std::string note;
    int32_t level = 0;
    bool has_stats = false;
    MeterStats stats;
    std::string graph;
    bool has_graph = false;

    bool operator==(const OverviewMeter&) const = default;
};

// One sensor section of the chosen part.
struct OverviewSection {
    int32_t action = 0;                 // the code set_up_sensors is called with
    std::string status;
    std::string action_note;
    std::string action_label;
    std::vector<OverviewMeter> meters;
    std::string title;
    std::string subtitle;
    std::string busiest;
    std::string note;
    std::vector<CoreBar> cores;

    bool operator==(const OverviewSection&) const = default;
};

// One earlier internet speed test.
struct SpeedResultRow {
    std::string delay;
    std::string download;
    std::string upload;
    std::string when;

    bool operator==(const SpeedResultRow&) const = default;
};

// One verdict line of the latest internet speed test.
struct SpeedVerdictRow {
    std::string text;
    int32_t kind = 0;

    bool operator==(const SpeedVerdictRow&) const = default;
};

// One figure of a test's latest result.
struct BenchTile {
    std::string value;
    std::string label;
    std::string note;
    std::string unit;

    bool operator==(const BenchTile&) const = default;
};

// One earlier result of a test.
struct BenchHistoryRow {
    std::string text;
    std::string when;

    bool operator==(const BenchHistoryRow&) const = default;
};

// One advice line of a test's latest result.
struct BenchNote {
    std::string text;
    int32_t kind = 0;

    bool operator==(const BenchNote&) const = default;
};

// What one memory, drive or stress test panel shows.
struct BenchView {
    std::vector<std::string> options;
    std::vector<BenchHistoryRow> history;  // newest first, the latest excluded
    std::vector<BenchTile> tiles;
    std::vector<BenchNote> notes;
    std::vector<std::string> steps;
    std::string start_text;
    std::string option_label;
    std::string spare_text;
    std::string description;
    std::string notice;
    std::string live_value;
    std::string live_unit;
    std::string stage;
    std::string detail;
    std::string latest;
    int32_t selected = 0;                  // index of the chosen option
    int32_t step = 0;                      // index into steps of the running step
    double step_progress = 0;              // 0 to 1
    bool has_result = false;
    bool running = false;

    bool operator==(const BenchView&) const = default;
};

// One row of the Startup page.
struct StartupRow {
    bool switchable = false;
    bool has_icon = false;
    int32_t kind = 0;         // 0 heading, 1 entry, 2 question, 3 notice
    bool on = false;
    std::string location;
    std::string icon;
    std::string id;
    std::string initial;
    std::string maker;
    std::string name;
    std::string running;

    bool operator==(const StartupRow&) const = default;
};

// One line of the Disk and network list.
struct TrafficRow {
    bool a_idle = false;
    bool b_idle = false;
    bool c_idle = false;
    bool has_icon = false;
    bool picked = false;
    int32_t kind = 0;       // 0 to 4
    std::string figure_a;
    std::string figure_b;
    std::string figure_c;
    std::string detail;
    std::string icon;
    std::string initial;
    std::string key;
    std::string name;

    bool operator==(const TrafficRow&) const = default;
};

// One rule on the Rules page.
struct RuleRow {
    bool waiting = false;              // an end rule not yet confirmed
    int32_t id = 0;                    // the rule's id (at most largest_rule_id)
    bool on = false;
    std::string act;
    std::vector<std::string> acts;
    std::string amount;
    std::vector<std::string> amounts;
    std::string fired;                 // the state line
    std::string minutes;
    std::string resource;
    std::string who;

    bool operator==(const RuleRow&) const = default;
};

// One metric card of the live and History charts.
struct ChartCardRow {
    std::string title;
    std::string chart;
    std::string detail;
    std::string value;

    bool operator==(const ChartCardRow&) const = default;
};

// One entry of a chart legend.
struct LegendRow {
    std::string name;
    std::string detail;
    int32_t category = 0;
    double label_width = 0;
    double width = 0;
    double x = 0;
    double y = 0;

    bool operator==(const LegendRow&) const = default;
};

// One label of a chart's value axis.
struct ChartTick {
    std::string text;
    double y = 0;

    bool operator==(const ChartTick&) const = default;
};

// One label of a chart's time axis.
struct TimeLabel {
    std::string text;
    int32_t placement = 0;  // 0 start, 1 centre, 2 end
    double x = 0;

    bool operator==(const TimeLabel&) const = default;
};

// One piece of the memory bar.
struct MemorySegment {
    std::string label;       // may be empty
    int32_t kind = 0;        // 1 to 4 an app, 5 everything else, 6 free
    double width = 0;
    double x = 0;            // left edge
    bool dark_text = false;  // the label is drawn in the dark text colour

    bool operator==(const MemorySegment&) const = default;
};

// One figure of the memory view.
struct MemoryFact {
    std::string label;
    std::string value;
    std::string note;  // may be empty

    bool operator==(const MemoryFact&) const = default;
};

// One marker on the History chart's cursor.
struct CursorMarker {
    int32_t category = 0;
    double y = 0;

    bool operator==(const CursorMarker&) const = default;
};

// One event label of the History chart.
struct MarkerLabel {
    std::string label;
    double offset = 0;

    bool operator==(const MarkerLabel&) const = default;
};

// One app's share at the pointed moment of the History chart.
struct MomentShare {
    std::string name;
    std::string value;
    int32_t category = 0;

    bool operator==(const MomentShare&) const = default;
};

// One row of the expert view's table.
struct ExpertTableRow {
    std::vector<std::string> cells;  // one text per column
    std::string key;
    int32_t tone = 0;

    bool operator==(const ExpertTableRow&) const = default;
};

// One fact beside the expert view's table.
struct ExpertFact {
    std::string label;
    std::string value;
    int32_t tone = 0;

    bool operator==(const ExpertFact&) const = default;
};

// One entry of the sidebar.
struct NavItem {
    std::string label;
    std::string glyph;  // the icon font's character
    int32_t page = 0;   // the PageId it opens

    bool operator==(const NavItem&) const = default;
};

// The notice of one open-source part.
struct LicenceSection {
    std::string heading;
    std::string subheading;
    std::string body;

    bool operator==(const LicenceSection&) const = default;
};
