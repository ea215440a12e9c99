// Linux stand-in: the processor counters of the hardware monitor from /proc/stat (busy share
// between two collections) and cpufreq (the clock, as a frequency at 100 % performance), with
// instance names "0,N"; the topology records are built from each processor's core siblings.
#include "sys/pdh.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "base/text.h"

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

enum class Counter { Busy, Performance, Frequency, Other };

Counter counter_kind(const std::string& path) {
    if (path.ends_with("\\% Processor Time")) return Counter::Busy;
    if (path.ends_with("\\% Processor Performance")) return Counter::Performance;
    if (path.ends_with("\\Processor Frequency")) return Counter::Frequency;
    return Counter::Other;
}

}  // namespace

struct PdhQueryState {
    std::vector<Counter> counters;
    std::map<unsigned, CpuTimes> before;
    std::map<unsigned, CpuTimes> now;
};

CounterQuery::CounterQuery(std::unique_ptr<PdhQueryState> state) : state_(std::move(state)) {}
CounterQuery::CounterQuery(CounterQuery&&) noexcept = default;
CounterQuery& CounterQuery::operator=(CounterQuery&&) noexcept = default;
CounterQuery::~CounterQuery() = default;

std::optional<CounterQuery> open_pdh_query(const std::vector<std::string>& paths) {
    auto state = std::make_unique<PdhQueryState>();
    for (const auto& path : paths) state->counters.push_back(counter_kind(path));
    state->now = read_cpu_times();
    return CounterQuery(std::move(state));
}

bool collect_pdh_query(CounterQuery& query) {
    auto& state = query.state();
    state.before = std::move(state.now);
    state.now = read_cpu_times();
    return !state.now.empty();
}

CounterArray pdh_counter_array(CounterQuery& query, size_t index) {
    auto& state = query.state();
    if (index >= state.counters.size()) return {};
    CounterArray out;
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
            case Counter::Other: break;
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
