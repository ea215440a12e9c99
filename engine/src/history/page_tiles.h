#pragma once
// The top of the History page: the header line (what is kept and what recording costs) and the
// five tiles with their averages, peaks and sparklines.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/day_and_time.h"
#include "base/ui_rows.h"
#include "history/loader.h"
#include "history/recorder.h"

std::string history_header_text(const HistoryStats& stats, std::optional<uint64_t> earliest, const LocalClock& clock);

std::vector<ChartCardRow> history_tiles(const LoadedHistory& loaded, uint64_t from, uint64_t to);

// The tiles' sparkline values: each metric's mean in each of 60 equal slots of the span, slots
// without a value left out; disk and network scaled to their largest value (at least 1 MB/s and
// 256 KB/s), the shares as they are.
std::array<std::vector<float>, 5> history_tile_series(const LoadedHistory& loaded, uint64_t from, uint64_t to);
