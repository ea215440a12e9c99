#pragma once
// The expert view ("Nerd out") in the window: the build after each sample, page switch,
// selection change and handler, copied into ExpertViewData only where it changed; turning the
// view on and off; the panel's handlers; and the workers whose answers come back as
// continuations.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/ui_rows.h"
#include "expert/controller.h"
#include "expert/expert_table.h"

class ExpertViewData;
class UiThread;
struct StartOptions;
struct View;

// The panel's height, 0.4 of the window's logical height within 220..380, and whether the
// window is narrow (under 1,080 logical pixels wide); a pixel ratio below 0.5 counts as 0.5.
PaneSize nerd_pane_size(double logical_width, double logical_height, double pixel_ratio);

// Brings ExpertViewData to the table: lists through their models (an unchanged row is not
// rewritten), the rest through setters that skip equal values.
void write_expert_table(ExpertViewData& data, const ExpertTable& table);

// Builds the current page's pane (when the view is on), copies a changed table to the window,
// writes the panel's height, hands the sampler its options and carries out what the build asks.
void refresh_expert_view(View& view);

// Turns the view on or off: both switches follow; off empties the filter; the search box is read
// again (with filters while on), then the build and a fresh sample.
void set_nerd_out(View& view, bool on);

// The panel's handlers.
void expert_tab(View& view, int index);
void expert_command(View& view, int code);
void expert_filter_changed(View& view, const std::string& text);
// A row key: on History an event time (the cursor moves there), on Monitor and Now a process id.
void expert_row_chosen(View& view, const std::string& key);
void expert_sort_chosen(View& view, int column);
void pick_window(View& view);

// A slow-paced sample or a hidden window: the counters worker ends and the sampler measures no
// process in depth until the window is looked at again.
void stop_expert_loader(View& view);

// The start options --nerd, --nerd-tab, --nerd-filter and --point-window, with the first sample.
void apply_expert_start_options(View& view, const StartOptions& start);

// A row key that names a process: decimal digits with one optional leading "+", fitting 32 bits.
std::optional<uint32_t> chosen_process_id(std::string_view key);

// Where a History event's time falls on the chart's span: (time − start) / (end − start), a time
// before the start counting as the start and an end not after the start dividing by 1; capped
// at 1. None when the key is not a whole number of seconds.
std::optional<float> history_event_fraction(std::string_view key, uint64_t start, uint64_t end);

// Connects the panel's callbacks to their handlers.
void connect_expert_view(UiThread& ui, ExpertViewData& data);
