#include "sys/pdh.h"

#include <cmath>

#include "sys/win.h"

namespace {

using PdhQuery = HANDLE;
using PdhCounter = HANDLE;
using OpenQueryFn = LONG(WINAPI*)(LPCWSTR, DWORD_PTR, PdhQuery*);
using AddCounterFn = LONG(WINAPI*)(PdhQuery, LPCWSTR, DWORD_PTR, PdhCounter*);
using CollectFn = LONG(WINAPI*)(PdhQuery);
using ArrayFn = LONG(WINAPI*)(PdhCounter, DWORD, LPDWORD, LPDWORD, void*);
using CloseFn = LONG(WINAPI*)(PdhQuery);

// PDH_FMT_COUNTERVALUE with its double member.
struct FormattedValue {
    DWORD status;
    double value;
};
using ValueFn = LONG(WINAPI*)(PdhCounter, DWORD, LPDWORD, FormattedValue*);
static_assert(sizeof(FormattedValue) == 16);

constexpr DWORD fmt_double = 0x200;

constexpr DWORD fmt_double_nocap100 = 0x8200;
constexpr size_t largest_buffer = 4 * 1024 * 1024;

template <class Fn>
Fn pdh(const char* name) {
    return find_function<Fn>(L"pdh.dll", name);
}

}  // namespace

struct PdhQueryState {
    PdhQuery query = nullptr;
    std::vector<PdhCounter> counters;
};

CounterQuery::CounterQuery(std::unique_ptr<PdhQueryState> state) : state_(std::move(state)) {}
CounterQuery::CounterQuery(CounterQuery&&) noexcept = default;
CounterQuery& CounterQuery::operator=(CounterQuery&&) noexcept = default;
CounterQuery::~CounterQuery() {
    if (state_ && state_->query)
        if (const auto close = pdh<CloseFn>("PdhCloseQuery")) close(state_->query);
}

std::optional<CounterQuery> open_pdh_query(const std::vector<std::string>& paths) {
    const auto open = pdh<OpenQueryFn>("PdhOpenQueryW");
    const auto add = pdh<AddCounterFn>("PdhAddEnglishCounterW");
    const auto collect = pdh<CollectFn>("PdhCollectQueryData");
    if (!open || !add || !collect) return std::nullopt;
    auto state = std::make_unique<PdhQueryState>();
    if (open(nullptr, 0, &state->query) != 0) return std::nullopt;
    for (const auto& path : paths) {
        PdhCounter counter = nullptr;
        if (add(state->query, to_wide(path).c_str(), 0, &counter) != 0) counter = nullptr;
        state->counters.push_back(counter);
    }
    collect(state->query);
    return CounterQuery(std::move(state));
}

bool collect_pdh_query(CounterQuery& query) {
    const auto collect = pdh<CollectFn>("PdhCollectQueryData");
    return collect && collect(query.state().query) == 0;
}

CounterArray pdh_counter_array(CounterQuery& query, size_t index) {
    const auto& counters = query.state().counters;
    if (index >= counters.size() || counters[index] == nullptr) return {};
    const auto array = pdh<ArrayFn>("PdhGetFormattedCounterArrayW");
    if (!array) return {};
    DWORD size = 0, count = 0;
    array(counters[index], fmt_double_nocap100, &size, &count, nullptr);
    if (size == 0 || size > largest_buffer) return {};
    std::vector<uint64_t> buffer((size + 7) / 8, 0);
    DWORD asked = static_cast<DWORD>(buffer.size() * 8);
    if (array(counters[index], fmt_double_nocap100, &asked, &count, buffer.data()) != 0) return {};
    const auto* bytes = reinterpret_cast<const std::byte*>(buffer.data());
    return parse_counter_array(std::span(bytes, buffer.size() * 8), reinterpret_cast<uintptr_t>(bytes), count);
}

std::optional<double> pdh_counter_value(CounterQuery& query, size_t index) {
    const auto& counters = query.state().counters;
    if (index >= counters.size() || counters[index] == nullptr) return std::nullopt;
    const auto value = pdh<ValueFn>("PdhGetFormattedCounterValue");
    if (!value) return std::nullopt;
    FormattedValue out{};
    if (value(counters[index], fmt_double, nullptr, &out) != 0 || !std::isfinite(out.value)) return std::nullopt;
    return out.value;
}

std::vector<std::byte> logical_processor_info() {
    DWORD size = 0;
    GetLogicalProcessorInformationEx(RelationAll, nullptr, &size);
    if (size == 0 || size > largest_buffer) return {};
    std::vector<uint64_t> buffer((size + 7) / 8, 0);
    DWORD got = static_cast<DWORD>(buffer.size() * 8);
    if (!GetLogicalProcessorInformationEx(RelationAll,
                                          reinterpret_cast<PSYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX>(buffer.data()),
                                          &got))
        return {};
    const auto* bytes = reinterpret_cast<const std::byte*>(buffer.data());
    return std::vector<std::byte>(bytes, bytes + std::min<size_t>(got, buffer.size() * 8));
}
