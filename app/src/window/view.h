#pragma once
// The app state on the UI thread. Only the UI thread touches it, through UiThread::with_view or
// a continuation; workers get owned copies and shared handles, never the View.

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "actions/log.h"
#include "actions/rule_engine.h"
#include "base/ui_rows.h"
#include "console/start_options.h"
#include "history/live_charts.h"
#include "processes/sampler.h"
#include "window/process_list.h"

class UiGlobalsHolder;

// Values kept for the live charts: the newest last, at most 60.
inline constexpr size_t live_series_length = 60;

struct View {
    UiGlobalsHolder* globals = nullptr;  // the window's globals; null in tests without a window
    std::string data_folder;
    StartOptions start;
    bool start_applied = false;  // the first sample has applied the start page

    PageId current_page = PageId::Monitor;
    std::optional<uint8_t> system_part;     // the System info page's part
    std::optional<std::string> locked_path;  // the Locked files page's path
    bool window_hidden = false;              // hidden in the notification area

    uint32_t own_pid = 0;
    bool elevated = false;
    std::shared_ptr<const CardLibrary> cards;

    std::optional<Snapshot> latest;
    SeenKeySet new_today;
    GrowingApps growing;
    std::deque<float> cpu_series;     // processor busy share, 0..1
    std::deque<float> memory_series;  // memory in use, share of the total
    LiveCharts live_charts;                          // the last minute, for the Now view
    ChartMetric chart_metric = ChartMetric::Processor;  // shared with the History page

    // The process list: its state, the program icons by lower-cased path, the live-chart
    // series by line key and the rows shown.
    ProcessListState list;
    std::map<std::string, std::string> program_icons;
    std::map<std::string, int32_t> chart_marks;
    std::vector<ProcessRow> shown_rows;

    ActionLog action_log;
    RuleStore rules;                  // rules.txt
    RuleEngine rule_engine;
    RuleProgramChoices rule_choices;  // the rule editor's "who" entries
    RuleContext rule_context;         // who the rules act as; the time is set for each sample
    std::shared_ptr<SamplerControl> sampler;  // wakes the sampler; null before it starts
    std::function<void()> quit;               // asks the event loop to quit
    std::function<void()> show_window;        // brings the main window back and forward
    std::function<void()> sample_applied;     // after each sample's refresh (the probe counts them)
};
