#include "processes/sampler.h"

#include <algorithm>
#include <cmath>
#include <chrono>
#include <memory>
#include <set>

#include "base/times.h"
#include "base/unicode.h"
#include "sys/clock.h"

namespace {

constexpr int64_t bucket_seconds = 300;
constexpr int64_t gap_reset_seconds = 601;
constexpr size_t kept_buckets = 7;
constexpr size_t judged_buckets = 6;
constexpr uint64_t growth_floor = 100ULL * 1024 * 1024;

std::optional<MemoryGrowth> judge_growth(const GrowthSeries& series, int64_t current_bucket) {
    std::vector<std::pair<int64_t, uint64_t>> finished;
    for (const auto& bucket : series.buckets)
        if (bucket.first < current_bucket) finished.push_back(bucket);
    for (size_t i = 1; i < finished.size(); ++i)
        if (finished[i].first - finished[i - 1].first != bucket_seconds) return std::nullopt;
    if (finished.size() < judged_buckets) return std::nullopt;
    const auto first = finished.end() - judged_buckets;
    for (auto it = first + 1; it != finished.end(); ++it)
        if (static_cast<double>(it->second) < 0.99 * static_cast<double>((it - 1)->second)) return std::nullopt;
    const uint64_t m1 = first->second;
    const uint64_t m6 = finished.back().second;
    if (static_cast<double>(m6) < 1.2 * static_cast<double>(m1) || m6 < m1 + growth_floor) return std::nullopt;
    return MemoryGrowth{m1, m6, 30};
}

}  // namespace

GrowingApps track_memory_growth(GrowthMap& growth, const std::vector<AppGroup>& lines, int64_t unix_now) {
    GrowingApps growing;
    const int64_t current_bucket = unix_now - ((unix_now % bucket_seconds) + bucket_seconds) % bucket_seconds;
    std::set<std::string_view> present;
    for (const AppGroup& line : lines) {
        present.insert(line.key);
        GrowthSeries& series = growth[line.key];
        if (series.last_seen != 0 && (unix_now < series.last_seen || unix_now - series.last_seen >= gap_reset_seconds))
            series.buckets.clear();
        series.last_seen = unix_now;
        if (!series.buckets.empty() && series.buckets.back().first == current_bucket)
            series.buckets.back().second = std::min(series.buckets.back().second, line.private_bytes);
        else
            series.buckets.emplace_back(current_bucket, line.private_bytes);
        while (series.buckets.size() > kept_buckets) series.buckets.pop_front();
        if (std::optional<MemoryGrowth> judged = judge_growth(series, current_bucket)) growing[line.key] = *judged;
    }
    std::erase_if(growth, [&](const auto& entry) { return !present.contains(entry.first); });
    return growing;
}

Bookkeeping sampler_bookkeeping(SamplerShared& shared, const Snapshot& snapshot, int64_t unix_now, int64_t today,
                                double now_seconds, BookkeepingState& state) {
    Bookkeeping result;
    result.new_today = mark_seen(shared.marks, snapshot.apps, today);
    result.growing = track_memory_growth(shared.growth, snapshot.apps, unix_now);
    if (seen_save_due(state.seen_save, now_seconds, today))
        if (const Result<void> saved = save_seen_marks(shared.marks, today); !saved)
            result.seen_not_saved = saved.error().message;
    return result;
}

SamplerOptions SamplerControl::options() const {
    std::lock_guard hold(lock_);
    return options_;
}

void SamplerControl::set_options(const SamplerOptions& options) {
    std::lock_guard hold(lock_);
    options_ = options;
}

void SamplerControl::wake() {
    {
        std::lock_guard hold(lock_);
        woken_ = true;
    }
    changed_.notify_all();
}

void SamplerControl::stop() {
    {
        std::lock_guard hold(lock_);
        stopped_ = true;
    }
    changed_.notify_all();
}

bool SamplerControl::stopped() const {
    std::lock_guard hold(lock_);
    return stopped_;
}

void SamplerControl::park(double seconds) {
    std::unique_lock hold(lock_);
    changed_.wait_for(hold, std::chrono::duration<double>(std::max(seconds, 0.0)), [&] { return woken_ || stopped_; });
    woken_ = false;
}

void SamplerControl::sleep(double seconds) {
    std::unique_lock hold(lock_);
    changed_.wait_for(hold, std::chrono::duration<double>(std::max(seconds, 0.0)), [&] { return stopped_; });
}

void SamplerControl::mark_ended() {
    {
        std::lock_guard hold(lock_);
        ended_ = true;
    }
    changed_.notify_all();
}

bool SamplerControl::wait_ended(double seconds) {
    std::unique_lock hold(lock_);
    return changed_.wait_for(hold, std::chrono::duration<double>(std::max(seconds, 0.0)), [&] { return ended_; });
}

SamplerSources system_sampler_sources(std::shared_ptr<const CardLibrary> cards, SamplerControl& control) {
    SamplerSources sources;
    sources.clock = monotonic_seconds;
    auto collector = std::make_shared<std::optional<Collector>>();
    sources.take = [collector, cards = std::move(cards)](const SamplerOptions& options, bool) {
        // A new collector starts from no previous readings, which is what the first tick needs.
        if (!*collector) *collector = collector_new(cards);
        (*collector)->details_wanted = options.process_id.has_value();
        (*collector)->details_pid = options.process_id.value_or(0);
        (*collector)->gpu_details_wanted = options.gpu_detail;
        return take_snapshot(**collector);
    };
    sources.unix_now = [] { return std::max<int64_t>(0, file_time_to_unix_seconds(file_time_now())); };
    sources.today = today_day_number;
    sources.park = [&control](double seconds) { control.park(seconds); };
    sources.sleep = [&control](double seconds) { control.sleep(seconds); };
    sources.icon = icon_pixels;
    return sources;
}

uint32_t scaled_edge(double scale, double base) {
    const double edge = std::round(std::max(scale, 0.5) * base);
    if (!(edge > 0)) return 0;
    return edge >= 4'294'967'295.0 ? UINT32_MAX : static_cast<uint32_t>(edge);
}

void run_sampler(SamplerControl& control, SamplerShared& shared, const SamplerSources& sources,
                 const std::function<bool(SampleMessage&&)>& post) {
    BookkeepingState state;
    std::set<std::string> icons_tried;  // lower-cased program paths, each extracted once
    bool first = true;
    double previous_start = 0;
    while (!control.stopped()) {
        const bool fast = control.fast.load();
        const double start = sources.clock();
        // Slow ticks ask for no expert detail: nobody is looking.
        const SamplerOptions options = fast ? control.options() : SamplerOptions{};
        SampleMessage message;
        message.snapshot = sources.take(options, first);
        const int64_t unix_now = sources.unix_now();
        const int64_t today = sources.today();
        {
            std::lock_guard hold(shared.lock);
            Bookkeeping done = sampler_bookkeeping(shared, message.snapshot, unix_now, today, sources.clock(), state);
            message.new_today = std::move(done.new_today);
            message.growing = std::move(done.growing);
            message.seen_not_saved = std::move(done.seen_not_saved);
        }
        // Icons only while the window shows: nobody sees them otherwise.
        const uint32_t icon_size = control.icon_size.load();
        if (sources.icon && fast)
            for (const AppGroup& line : message.snapshot.apps) {
                if (!line.image_path) continue;
                std::string key = unicode_lower(*line.image_path);
                if (!icons_tried.insert(key).second) continue;
                if (std::optional<IconImage> icon = sources.icon(*line.image_path, icon_size))
                    message.icons.push_back({std::move(key), std::move(icon->pixels), icon->width, icon->height});
            }
        message.tick_start = start;
        message.unix_time = static_cast<uint64_t>(std::max<int64_t>(unix_now, 0));
        message.not_first = !first;
        message.slow = !fast;
        const uint64_t unix_time = message.unix_time;
        std::optional<Snapshot> to_record;
        if (sources.record && !first) to_record = message.snapshot;
        if (!post(std::move(message))) return;
        if (to_record) sources.record(*to_record, unix_time, previous_start, start);
        previous_start = start;
        if (first) {
            sources.sleep(0.45);
            first = false;
            continue;
        }
        const double period = fast ? 1.0 : 10.0;
        sources.park(std::max(0.0, period - (sources.clock() - start)));
    }
}
