#include "history/recorder.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include <fmt/format.h>

#include "base/numbers.h"
#include "base/unicode.h"
#include "history/upkeep.h"
#include "sys/clock.h"
#include "sys/env.h"
#include "sys/error_text.h"
#include "sys/files.h"
#include "sys/folders.h"
#include "sys/held_data_folder.h"

namespace {

constexpr uint64_t u32_max = std::numeric_limits<uint32_t>::max();

// Figures that are not finite, or negative, count as 0.
double finite_positive(double value) { return std::isfinite(value) && value > 0 ? value : 0; }

// Rounded down into 64 bits, saturating; not-a-number and negatives give 0.
uint64_t saturate_u64(double value) {
    if (!(value > 0)) return 0;
    if (value >= 18446744073709551615.0) return std::numeric_limits<uint64_t>::max();
    return static_cast<uint64_t>(value);
}

uint64_t round_u64(double value) { return saturate_u64(std::round(value)); }

// A share 0..1 as 0..10,000; 0 when not finite.
uint64_t share_code(float share) {
    if (!std::isfinite(share)) return 0;
    return round_u64(static_cast<double>(std::clamp(share, 0.0f, 1.0f)) * 10'000.0);
}

// A share with its presence: 0 none, else 1 to 10,001 (1 when not finite).
uint64_t gpu_code(std::optional<float> share) {
    if (!share) return 0;
    return share_code(*share) + 1;
}

// Bytes per second as KiB/s; 0 when not above 0 or not finite.
uint64_t disk_code(double rate) { return std::isfinite(rate) && rate > 0 ? round_u64(rate / 1024.0) : 0; }

// Bytes per second with presence: 0 none; else rate / 64 rounded, plus 1 (1 when not above 0).
uint64_t net_code(std::optional<double> rate) {
    if (!rate) return 0;
    if (!std::isfinite(*rate) || !(*rate > 0)) return 1;
    const uint64_t code = round_u64(*rate / 64.0);
    return code == std::numeric_limits<uint64_t>::max() ? code : code + 1;
}

// The figures of one app in a closed period.
struct AppAverage {
    const AppTotals* totals = nullptr;
    uint32_t id = 0;
    float cpu = 0;
    uint64_t memory = 0;
    double disk = 0;
    std::optional<float> gpu;
    std::optional<double> net;
};

// An app that is known to the file, idle and with steady memory needs no entry.
bool needs_entry(const AppAverage& app, const std::unordered_map<uint32_t, double>& last_listed) {
    const auto last = last_listed.find(app.id);
    if (last == last_listed.end()) return true;
    if (app.cpu >= 0.002f || app.disk >= 16'384 || (app.gpu && *app.gpu >= 0.002f) || (app.net && *app.net >= 4'096))
        return true;
    const double listed = last->second;
    const double allowed = std::max(std::floor(listed * 0.02), 2'097'152.0);
    return std::fabs(static_cast<double>(app.memory) - listed) >= allowed;
}

// The file is made with its header when its name is chosen, and only where nothing is yet: two
// copies on one folder never add to each other's files, since a name another has taken is passed
// over for the next. When it cannot be made (a full disk), the header waits in the buffer and the
// next flush makes the file, again only where nothing is.
void start_history_file(HistoryWriter& writer, HistoryStats& stats, uint64_t start) {
    flush_history_file(writer, stats);
    reset_history_writer(writer);
    uint64_t number = start;
    for (;;) {
        std::string path = join_path(writer.folder, history_file_name(writer.kind, number));
        std::string header = history_file_header(writer.kind, number);
        const bool taken = file_stamp(path).ok();
        if (!taken || number == std::numeric_limits<uint64_t>::max()) {
            Result<void> made = create_folders(writer.folder);
            if (made) made = append_creating(path, header, AppendTo::new_file);
            if (made) {
                writer.current = HistoryCurrentFile{std::move(path), number, true, true};
                return;
            }
            if (path_kind(path) == PathKind::Missing || number == std::numeric_limits<uint64_t>::max()) {
                writer.current = HistoryCurrentFile{std::move(path), number, false, true};
                writer.buffer = std::move(header);
                return;
            }
        }
        ++number;
    }
}

void add_tick_to_period(PeriodTotals& period, const HistorySample& sample) {
    const double w = sample.weight;
    period.weight += w;
    period.cpu += finite_positive(sample.cpu) * w;
    period.memory_used += static_cast<double>(sample.memory_used) * w;
    period.memory_total = std::max(period.memory_total, sample.memory_total);
    period.disk += finite_positive(sample.disk) * w;
    if (sample.gpu) {
        period.gpu += finite_positive(*sample.gpu) * w;
        period.has_gpu = true;
    }
    if (sample.net) {
        period.net_down += finite_positive(sample.net_down) * w;
        period.net_up += finite_positive(sample.net_up) * w;
        period.has_net = true;
    }
    for (const AppSample& app : sample.apps) {
        auto [found, added] = period.app_index.try_emplace(app.key, period.apps.size());
        if (added) {
            period.apps.emplace_back();
            period.apps.back().key = app.key;
        }
        AppTotals& totals = period.apps[found->second];
        totals.name = app.name;
        totals.path = app.path;
        totals.cpu += finite_positive(app.cpu) * w;
        totals.memory += static_cast<double>(app.memory) * w;
        totals.disk += finite_positive(app.disk) * w;
        totals.weight += w;
        if (app.gpu) {
            totals.gpu += finite_positive(*app.gpu) * w;
            totals.has_gpu = true;
        }
        if (app.net) {
            totals.net += finite_positive(*app.net) * w;
            totals.has_net = true;
        }
    }
}

}  // namespace

HistoryRecorder make_history_recorder(std::string folder, uint64_t keep_days) {
    HistoryRecorder recorder;
    recorder.folder = std::move(folder);
    for (int i = 0; i < history_kind_count; ++i) {
        recorder.writers[i].folder = recorder.folder;
        recorder.writers[i].kind = static_cast<HistoryKind>(i);
    }
    recorder.keep_days = clamp_keep_days(keep_days);
    recorder.monotonic = monotonic_seconds;
    recorder.clock_noted = load_clock_ahead(recorder.folder);
    return recorder;
}

std::string clock_jump_text(uint64_t seconds) {
    const uint64_t days = seconds / 86'400 + (seconds % 86'400 >= 43'200 ? 1 : 0);
    return fmt::format("The PC's clock jumped {} {} ahead while Varnoke recorded: the history from before the jump "
                       "is kept, and recording goes on from the new time.",
                       days, days == 1 ? "day" : "days");
}

namespace {

// Follows the system clock against the time that passed since the previous tick.
void follow_clock(HistoryRecorder& recorder, uint64_t now, double monotonic) {
    if (recorder.clock_noted) {
        const ClockAhead noted = *std::exchange(recorder.clock_noted, std::nullopt);
        recorder.clock_ahead = clock_ahead_at(noted, now);
        if (recorder.clock_ahead != noted.seconds) save_clock_ahead(recorder.folder, {recorder.clock_ahead, now});
    }
    if (recorder.last_tick) {
        const auto [wall, steady] = *recorder.last_tick;
        const double shift = (static_cast<double>(now) - static_cast<double>(wall)) - std::max(0.0, monotonic - steady);
        if (shift > static_cast<double>(clock_jump_seconds)) {
            const uint64_t jump = saturate_u64(std::round(shift));
            recorder.clock_ahead = saturating_add(recorder.clock_ahead, jump);
            save_clock_ahead(recorder.folder, {recorder.clock_ahead, now});
            recorder.stats.clock_jump = clock_jump_text(jump);
            for (HistoryWriter& writer : recorder.writers) {
                record_history_sample(writer, recorder.stats);
                flush_history_file(writer, recorder.stats);
                reset_history_writer(writer);
            }
        } else if (shift < -60) {
            // Set back (beyond a correction of the clock's drift): what a jump took off is given back.
            const uint64_t before = recorder.clock_ahead;
            recorder.clock_ahead -= std::min(recorder.clock_ahead, static_cast<uint64_t>(-shift));
            if (recorder.clock_ahead != before) save_clock_ahead(recorder.folder, {recorder.clock_ahead, now});
        }
    }
    recorder.last_tick = std::pair(now, monotonic);
}

}  // namespace

void add_history_tick(HistoryRecorder& recorder, const HistorySample& sample, uint64_t now) {
    const double began = recorder.monotonic();
    follow_clock(recorder, now, began);
    for (HistoryWriter& writer : recorder.writers) {
        const uint64_t start = now - now % history_period_length(writer.kind);
        if (writer.open_period && writer.open_period->start != start) record_history_sample(writer, recorder.stats);
        if (!writer.open_period) {
            writer.open_period.emplace();
            writer.open_period->start = start;
            writer.open_period->memory_total = sample.memory_total;
        }
        add_tick_to_period(*writer.open_period, sample);
    }

    const double flush_check = recorder.monotonic();
    if (!recorder.last_flush || flush_check - *recorder.last_flush >= 60) {
        for (HistoryWriter& writer : recorder.writers) flush_history_file(writer, recorder.stats);
        recorder.last_flush = recorder.monotonic();
    }

    if (!recorder.last_prune || now < *recorder.last_prune || now - *recorder.last_prune >= 600) {
        recorder.last_prune = now;
        prune_history(recorder, now);
    }
    recorder.stats.time_spent += std::max(0.0, recorder.monotonic() - began);
}

void prune_history(HistoryRecorder& recorder, uint64_t now) {
    // The note's time follows the clock, so that a clock set back while Varnoke is closed is seen.
    if (recorder.clock_ahead != 0) save_clock_ahead(recorder.folder, {recorder.clock_ahead, now});
    const uint64_t recorded = now - std::min(now, recorder.clock_ahead);
    PruneResult pruned = prune_history_folder(recorder.folder, recorder.keep_days, now, recorded);
    recorder.stats.folder_size = pruned.size;
    recorder.stats.left_out = std::move(pruned.left_out);
}

void record_history_sample(HistoryWriter& writer, HistoryStats& stats) {
    if (!writer.open_period) return;
    const PeriodTotals period = std::move(*writer.open_period);
    writer.open_period.reset();
    if (!(period.weight > 0)) return;

    const uint64_t span = history_file_span(writer.kind);
    if (!writer.current || period.start >= saturating_add(writer.current->number, span) ||
        period.start < writer.last_period_start)
        start_history_file(writer, stats, period.start);
    writer.last_period_start = period.start;

    const double n = std::max(period.weight, 1.0);
    std::string payload;
    std::vector<uint32_t> present;
    std::vector<AppAverage> listed;
    present.reserve(period.apps.size());
    for (const AppTotals& totals : period.apps) {
        AppAverage app;
        app.totals = &totals;
        auto [found, added] = writer.ids.try_emplace(totals.key, writer.ids_given);
        if (added) {
            ++writer.ids_given;
            payload.clear();
            put_history_varint(payload, found->second);
            put_history_string(payload, totals.key);
            put_history_string(payload, totals.name);
            if (!totals.path) put_history_string(payload, "");
            else if (ascii_iequals(*totals.path, totals.key)) put_history_string(payload, "=");
            else put_history_string(payload, *totals.path);
            write_history_record(writer.buffer, history_tag_definition, payload);
        }
        app.id = found->second;
        present.push_back(app.id);
        app.cpu = static_cast<float>(totals.cpu / n);
        app.memory = saturate_u64(totals.memory / std::max(totals.weight, 1.0));
        app.disk = totals.disk / n;
        if (totals.has_gpu) app.gpu = static_cast<float>(totals.gpu / n);
        if (totals.has_net) app.net = totals.net / n;
        if (needs_entry(app, writer.last_listed_memory)) listed.push_back(app);
    }
    std::sort(present.begin(), present.end());
    std::vector<uint32_t> started, ended;
    std::set_difference(present.begin(), present.end(), writer.previous_ids.begin(), writer.previous_ids.end(),
                        std::back_inserter(started));
    std::set_difference(writer.previous_ids.begin(), writer.previous_ids.end(), present.begin(), present.end(),
                        std::back_inserter(ended));

    payload.clear();
    const uint64_t number = writer.current->number;
    put_history_varint(payload, period.start >= number ? period.start - number : 0);
    // The seconds the ticks stood for, not the period's length: a period the run began or ended
    // in holds fewer, and weighing it as a whole period would tilt every average taken over it.
    put_history_varint(payload, std::clamp<uint64_t>(round_u64(period.weight), 1, u32_max));
    put_history_varint(payload, share_code(static_cast<float>(period.cpu / n)));
    put_history_varint(payload, saturate_u64(period.memory_used / n) / 1'048'576);
    put_history_varint(payload, period.memory_total / 1'048'576);
    put_history_varint(payload, disk_code(period.disk / n));
    put_history_varint(payload, period.has_gpu ? gpu_code(static_cast<float>(period.gpu / n)) : 0);
    put_history_varint(payload, started.size());
    for (const uint32_t id : started) put_history_varint(payload, id);
    put_history_varint(payload, ended.size());
    for (const uint32_t id : ended) put_history_varint(payload, id);
    put_history_varint(payload, listed.size());
    uint32_t with_net = 0;
    for (const AppAverage& app : listed) {
        put_history_varint(payload, app.id);
        put_history_varint(payload, share_code(app.cpu));
        put_history_varint(payload, saturating_add(app.memory, 32'768) / 65'536);
        put_history_varint(payload, disk_code(app.disk));
        put_history_varint(payload, gpu_code(app.gpu));
        if (app.net) ++with_net;
    }
    put_history_varint(payload, period.has_net ? net_code(period.net_down / n) : 0);
    put_history_varint(payload, period.has_net ? net_code(period.net_up / n) : 0);
    put_history_varint(payload, with_net);
    for (size_t i = 0; i < listed.size(); ++i) {
        if (!listed[i].net) continue;
        put_history_varint(payload, i);
        put_history_varint(payload, net_code(listed[i].net));
    }
    write_history_record(writer.buffer, history_tag_sample, payload);

    for (const AppAverage& app : listed) writer.last_listed_memory[app.id] = static_cast<double>(app.memory);
    for (const uint32_t id : ended) writer.last_listed_memory.erase(id);
    writer.previous_ids = std::move(present);
}

void flush_history_file(HistoryWriter& writer, HistoryStats& stats) {
    if (!writer.current || writer.buffer.empty()) return;
    if (!writer.current->written && writer.buffer.size() <= history_header_size) return;
    if (writer.current->written && !file_stamp(writer.current->path).ok()) {
        // Deleted under us: start a new file with its own header and definitions.
        reset_history_writer(writer);
        return;
    }
    // Added to only when this writer made the file, and made only where nothing is.
    Result<void> appended = create_folders(writer.folder);
    if (appended)
        appended = append_creating(writer.current->path, writer.buffer,
                                   writer.current->written ? AppendTo::existing_file : AppendTo::new_file);
    if (appended) {
        stats.bytes_written = saturating_add(stats.bytes_written, writer.buffer.size());
        writer.current->written = true;
        writer.current->header_only = false;
        stats.last_write_failed = false;
        stats.last_write_error.clear();
        writer.buffer.clear();
        return;
    }
    stats.last_write_failed = true;
    stats.last_write_error = squeeze_white_space(
        appended.error().code != 0 ? system_error_text(appended.error().code) : appended.error().message);
    // The dropped records may hold app definitions that later records name: a file written
    // before can take nothing more. A file that holds only this writer's header goes; one never
    // written is not on disk (the failed append removed what it made). Either name starts again
    // with a new header and new definitions, unless another has taken it meanwhile.
    const HistoryCurrentFile current = *writer.current;
    reset_history_writer(writer);
    if (current.written && current.header_only) (void)delete_file(current.path);
    if (current.header_only && path_kind(current.path) == PathKind::Missing) {
        writer.current = HistoryCurrentFile{current.path, current.number, false, true};
        writer.buffer = history_file_header(writer.kind, current.number);
    }
}

void reset_history_writer(HistoryWriter& writer) {
    writer.current.reset();
    writer.buffer.clear();
    writer.ids.clear();
    writer.ids_given = 0;
    writer.previous_ids.clear();
    writer.last_listed_memory.clear();
}

void flush_history(HistoryRecorder& recorder) {
    const double began = recorder.monotonic();
    for (HistoryWriter& writer : recorder.writers) flush_history_file(writer, recorder.stats);
    recorder.last_flush = recorder.monotonic();
    recorder.stats.time_spent += std::max(0.0, *recorder.last_flush - began);
}

void close_history(HistoryRecorder& recorder) {
    for (HistoryWriter& writer : recorder.writers) record_history_sample(writer, recorder.stats);
    for (HistoryWriter& writer : recorder.writers) flush_history_file(writer, recorder.stats);
    recorder.last_flush = recorder.monotonic();
}

void set_history_keep_days(HistoryRecorder& recorder, uint64_t keep_days) {
    const uint32_t days = clamp_keep_days(keep_days);
    if (days == recorder.keep_days) return;
    recorder.keep_days = days;
    recorder.last_prune.reset();
}

uint32_t history_tick_weight(std::optional<double> previous_tick_start, double tick_start) {
    if (!previous_tick_start) return 1;
    const double seconds = std::round(tick_start - *previous_tick_start);
    if (!(seconds >= 1)) return 1;
    return static_cast<uint32_t>(std::min<double>(seconds, static_cast<double>(u32_max)));
}
