// Linux stand-in: the processor counters of the hardware monitor from /proc/stat (busy share
// between two collections) and cpufreq (the clock, as a frequency at 100 % performance), with
// instance names "0,N"; the physical disks' counters from /proc/diskstats between two
// collections, one instance a disk; the topology records are built from each processor's core
// siblings.
#include "sys/pdh.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include "base/text.h"
#include "sys/disk_stats.h"

namespace {

struct CpuTimes {
    uint64_t busy = 0;
    uint64_t total = 0;
};

std::map<unsigned, CpuTimes> read_cpu_times() {
    std::map<unsigned, CpuTimes> out;
    std::ifstream file("/proc/stat");
    std::string line;
    while (std::getline(file, line)) {
        if (!line.starts_with("cpu") || line.size() < 4 || line[3] < '0' || line[3] > '9') continue;
        std::istringstream in(line.substr(3));
        unsigned cpu = 0;
        uint64_t user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0, steal = 0;
        in >> cpu >> user >> nice >> system >> idle >> iowait >> irq >> softirq >> steal;
        const uint64_t busy = user + nice + system + irq + softirq + steal;
        out[cpu] = {busy, busy + idle + iowait};
    }
    return out;
}

std::optional<double> read_number(const std::string& path) {
    std::ifstream file(path);
    double value = 0;
    if (!(file >> value)) return std::nullopt;
    return value;
}

std::string cache_key(unsigned level, const std::string& type, const std::string& shared) {
    return std::to_string(level) + "/" + type + "/" + shared;
}

enum class Counter {
    Busy, Performance, Frequency,
    DiskReads, DiskWrites, DiskReadTime, DiskWriteTime, DiskQueue, DiskIdle,
    Other
};

Counter counter_kind(const std::string& path) {
    if (path.ends_with("\\% Processor Time")) return Counter::Busy;
    if (path.ends_with("\\% Processor Performance")) return Counter::Performance;
    if (path.ends_with("\\Processor Frequency")) return Counter::Frequency;
    if (!path.starts_with("\\PhysicalDisk(")) return Counter::Other;
    if (path.ends_with("\\Disk Reads/sec")) return Counter::DiskReads;
    if (path.ends_with("\\Disk Writes/sec")) return Counter::DiskWrites;
    if (path.ends_with("\\Avg. Disk sec/Read")) return Counter::DiskReadTime;
    if (path.ends_with("\\Avg. Disk sec/Write")) return Counter::DiskWriteTime;
    if (path.ends_with("\\Current Disk Queue Length")) return Counter::DiskQueue;
    if (path.ends_with("\\% Idle Time")) return Counter::DiskIdle;
    return Counter::Other;
}

bool is_disk_counter(Counter counter) { return counter >= Counter::DiskReads && counter <= Counter::DiskIdle; }

double disk_value(Counter counter, const DiskRates& rates) {
    switch (counter) {
        case Counter::DiskReads: return rates.reads;
        case Counter::DiskWrites: return rates.writes;
        case Counter::DiskReadTime: return rates.read_time;
        case Counter::DiskWriteTime: return rates.write_time;
        case Counter::DiskQueue: return rates.queue;
        default: return rates.idle_percent;
    }
}

// The physical disks' lines, by name: whole disks with a device behind them, so neither
// partitions nor loop, RAM or mapped devices (the kernel writes a "/" in a name as "!").
struct DiskReading {
    std::map<std::string, DiskStatLine> disks;
    std::chrono::steady_clock::time_point at;
};

DiskReading read_physical_disks() {
    DiskReading reading;
    reading.at = std::chrono::steady_clock::now();
    std::ifstream file("/proc/diskstats");
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    for (DiskStatLine& line : parse_diskstats(text)) {
        std::string folder = line.name;
        std::replace(folder.begin(), folder.end(), '/', '!');
        if (access(("/sys/block/" + folder + "/device").c_str(), F_OK) == 0) reading.disks[line.name] = std::move(line);
    }
    return reading;
}

}  // namespace

struct PdhQueryState {
    std::vector<Counter> counters;
    std::map<unsigned, CpuTimes> before;
    std::map<unsigned, CpuTimes> now;
    bool disks = false;  // whether a disk counter is asked for
    DiskReading disks_before;
    DiskReading disks_now;
};

CounterQuery::CounterQuery(std::unique_ptr<PdhQueryState> state) : state_(std::move(state)) {}
CounterQuery::CounterQuery(CounterQuery&&) noexcept = default;
CounterQuery& CounterQuery::operator=(CounterQuery&&) noexcept = default;
CounterQuery::~CounterQuery() = default;

std::optional<CounterQuery> open_pdh_query(const std::vector<std::string>& paths) {
    auto state = std::make_unique<PdhQueryState>();
    for (const auto& path : paths) state->counters.push_back(counter_kind(path));
    state->disks = std::any_of(state->counters.begin(), state->counters.end(), is_disk_counter);
    state->now = read_cpu_times();
    if (state->disks) state->disks_now = read_physical_disks();
    return CounterQuery(std::move(state));
}

bool collect_pdh_query(CounterQuery& query) {
    auto& state = query.state();
    state.before = std::move(state.now);
    state.now = read_cpu_times();
    if (state.disks) {
        state.disks_before = std::move(state.disks_now);
        state.disks_now = read_physical_disks();
    }
    return !state.now.empty();
}

CounterArray pdh_counter_array(CounterQuery& query, size_t index) {
    auto& state = query.state();
    if (index >= state.counters.size()) return {};
    CounterArray out;
    if (is_disk_counter(state.counters[index])) {
        const std::chrono::duration<double> apart = state.disks_now.at - state.disks_before.at;
        for (const auto& [name, now] : state.disks_now.disks) {
            const auto before = state.disks_before.disks.find(name);
            if (before == state.disks_before.disks.end()) continue;
            out.emplace_back(name, disk_value(state.counters[index], disk_rates(before->second, now, apart.count())));
        }
        return out;
    }
    for (const auto& [cpu, times] : state.now) {
        const std::string name = "0," + std::to_string(cpu);
        const std::string freq_path = "/sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/cpufreq/scaling_cur_freq";
        switch (state.counters[index]) {
            case Counter::Busy: {
                const auto before = state.before.find(cpu);
                if (before == state.before.end() || times.total <= before->second.total) break;
                const double busy = static_cast<double>(times.busy - std::min(times.busy, before->second.busy));
                out.emplace_back(name, 100.0 * busy / static_cast<double>(times.total - before->second.total));
                break;
            }
            case Counter::Performance:
                if (read_number(freq_path)) out.emplace_back(name, 100.0);
                break;
            case Counter::Frequency:
                if (const auto khz = read_number(freq_path)) out.emplace_back(name, *khz / 1000);
                break;
            default: break;
        }
    }
    return out;
}

std::optional<double> pdh_counter_value(CounterQuery&, size_t) { return std::nullopt; }

std::vector<std::byte> logical_processor_info() {
    // One RelationProcessorCore record per distinct sibling set (group 0).
    std::vector<std::byte> out;
    std::set<uint64_t> seen;
    for (const auto& [cpu, times] : read_cpu_times()) {
        std::ifstream file("/sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/topology/thread_siblings_list");
        std::string list;
        uint64_t mask = cpu < 64 ? uint64_t{1} << cpu : 0;
        if (std::getline(file, list)) {
            uint64_t parsed = 0;
            std::istringstream in(list);
            std::string part;
            while (std::getline(in, part, ',')) {
                const size_t dash = part.find('-');
                const auto first = parse_whole_number<unsigned>(part.substr(0, dash));
                const auto last = dash == std::string::npos ? first : parse_whole_number<unsigned>(part.substr(dash + 1));
                if (!first || !last) continue;
                for (unsigned i = *first; i <= *last && i < 64; ++i) parsed |= uint64_t{1} << i;
            }
            if (parsed) mask = parsed;
        }
        if (mask == 0 || !seen.insert(mask).second) continue;
        std::byte record[48] = {};
        const uint32_t relationship = 0, size = sizeof record;
        const uint16_t groups = 1;
        std::memcpy(record, &relationship, 4);
        std::memcpy(record + 4, &size, 4);
        std::memcpy(record + 30, &groups, 2);
        std::memcpy(record + 32, &mask, 8);
        out.insert(out.end(), record, record + sizeof record);
    }
    // One RelationCache record per distinct data or unified cache: a cache shared by several
    // processors is counted once.
    std::set<std::string> caches;
    for (const auto& [cpu, times] : read_cpu_times()) {
        const std::string base = "/sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/cache/index";
        for (int index = 0; index < 16; ++index) {
            const std::string folder = base + std::to_string(index) + "/";
            std::ifstream level_file(folder + "level"), type_file(folder + "type"), size_file(folder + "size"),
                shared_file(folder + "shared_cpu_list");
            unsigned level = 0;
            std::string type, size_text, shared;
            if (!(level_file >> level) || !(type_file >> type) || !(size_file >> size_text)) break;
            std::getline(shared_file, shared);
            if (type == "Instruction" || !caches.insert(cache_key(level, type, shared)).second) continue;
            uint64_t kib = 0;
            if (size_text.ends_with('K')) kib = parse_whole_number<uint64_t>(size_text.substr(0, size_text.size() - 1)).value_or(0);
            else if (size_text.ends_with('M')) kib = parse_whole_number<uint64_t>(size_text.substr(0, size_text.size() - 1)).value_or(0) * 1024;
            std::byte record[56] = {};
            const uint32_t relationship = 2, record_size = sizeof record;
            const auto cache_level = static_cast<uint8_t>(level);
            const auto bytes = static_cast<uint32_t>(std::min<uint64_t>(kib * 1024, UINT32_MAX));
            std::memcpy(record, &relationship, 4);
            std::memcpy(record + 4, &record_size, 4);
            std::memcpy(record + 8, &cache_level, 1);
            std::memcpy(record + 12, &bytes, 4);
            out.insert(out.end(), record, record + sizeof record);
        }
    }
    return out;
}
