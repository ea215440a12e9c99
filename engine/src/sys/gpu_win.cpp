// The kernel graphics statistics through gdi32's D3DKMT functions. Wine lacks the enumeration
// and the adapter queries, and older systems some of the rest, so every one is looked up at run
// time: a missing one means no adapters, never a program that does not start.
#include "sys/gpu.h"

#include <cstring>

#include "sys/win.h"

namespace {

using EnumAdapters2Fn = LONG(APIENTRY*)(KmtEnumAdapters2*);
using QueryAdapterInfoFn = LONG(APIENTRY*)(const KmtQueryAdapterInfo*);
using OpenAdapterFromLuidFn = LONG(APIENTRY*)(KmtOpenAdapterFromLuid*);
using CloseAdapterFn = LONG(APIENTRY*)(const KmtCloseAdapter*);
using QueryStatisticsFn = LONG(APIENTRY*)(const KmtQueryStatistics*);

// Each pointer is null when gdi32 does not export that function, and every caller checks its own
// pointer before using it.
struct KmtFunctions {
    EnumAdapters2Fn enum_adapters2 = nullptr;
    QueryAdapterInfoFn query_adapter_info = nullptr;
    OpenAdapterFromLuidFn open_adapter_from_luid = nullptr;
    CloseAdapterFn close_adapter = nullptr;
    QueryStatisticsFn query_statistics = nullptr;
};

// The lookups run once, on the first call; the static is initialized in a thread-safe way and
// reused afterwards.
const KmtFunctions& kmt() {
    static const KmtFunctions f{
        find_function<EnumAdapters2Fn>(L"gdi32.dll", "D3DKMTEnumAdapters2"),
        find_function<QueryAdapterInfoFn>(L"gdi32.dll", "D3DKMTQueryAdapterInfo"),
        find_function<OpenAdapterFromLuidFn>(L"gdi32.dll", "D3DKMTOpenAdapterFromLuid"),
        find_function<CloseAdapterFn>(L"gdi32.dll", "D3DKMTCloseAdapter"),
        find_function<QueryStatisticsFn>(L"gdi32.dll", "D3DKMTQueryStatistics"),
    };
    return f;
}

// Owns the process handle through UniqueHandle, which closes it when the object is destroyed.
class WindowsGpuProcess final : public GpuProcess {
public:
    explicit WindowsGpuProcess(UniqueHandle process) : process_(std::move(process)) {}
    HANDLE handle() const { return process_.get(); }

private:
    UniqueHandle process_;
};

// Relies on every GpuProcess on this platform being a WindowsGpuProcess.
HANDLE handle_of(const GpuProcess& process) { return static_cast<const WindowsGpuProcess&>(process).handle(); }

// One statistics query; the result's bytes when it succeeds.
std::optional<std::array<std::byte, 776>> query_statistics(uint32_t type, GpuLuid adapter, HANDLE process,
                                                           uint32_t id) {
    const auto query = kmt().query_statistics;
    if (!query) return std::nullopt;
    KmtQueryStatistics statistics;
    // The whole request is zeroed first so that every field not set below goes to the kernel as
    // zero.
    std::memset(&statistics, 0, sizeof statistics);
    statistics.type = type;
    statistics.luid_low = adapter.low;
    statistics.luid_high = adapter.high;
    // A null process handle makes this an adapter-wide query; the process queries pass a real
    // handle.
    statistics.process = reinterpret_cast<uintptr_t>(process);
    statistics.query_id = id;
    // A negative status is a failure; on success the 776-byte result is returned by value.
    if (query(&statistics) < 0) return std::nullopt;
    return statistics.result;
}

// The caller's span is the output buffer and its size is passed as data_size; the result is false
// when the export is missing or the call fails.
bool query_adapter_info(uint32_t adapter_handle, uint32_t type, std::span<std::byte> data) {
    const auto query = kmt().query_adapter_info;
    if (!query) return false;
    KmtQueryAdapterInfo info{};
    info.adapter_handle = adapter_handle;
    info.type = type;
    info.data = reinterpret_cast<uintptr_t>(data.data());
    info.data_size = static_cast<uint32_t>(data.size());
    return query(&info) >= 0;
}

// Does nothing when the export is missing.
void close_adapter(uint32_t adapter_handle) {
    const KmtCloseAdapter close{adapter_handle};
    if (kmt().close_adapter) kmt().close_adapter(&close);
}

// A count of zero or above this limit is treated as a failed enumeration, not truncated.
constexpr uint32_t max_adapters = 64;

}  // namespace

// Calls the enumeration twice: first with no buffer to learn the count, then with a buffer of that
// size. The smaller of the two counts is parsed, in case adapters vanished between the calls. The
// returned handles stay open for the caller to close with close_gpu_adapter.
std::vector<KmtAdapter> enum_gpu_adapters() {
    const auto enumerate = kmt().enum_adapters2;
    if (!enumerate) return {};
    KmtEnumAdapters2 count{};
    if (enumerate(&count) < 0 || count.adapter_count == 0 || count.adapter_count > max_adapters) return {};
    std::vector<KmtAdapterInfo> infos(count.adapter_count);
    std::memset(infos.data(), 0, infos.size() * sizeof(KmtAdapterInfo));
    KmtEnumAdapters2 list{};
    list.adapter_count = count.adapter_count;
    list.adapters = reinterpret_cast<uintptr_t>(infos.data());
    if (enumerate(&list) < 0) return {};
    return parse_enumerated_adapters(std::as_bytes(std::span(infos)), std::min(count.adapter_count, list.adapter_count));
}

bool query_gpu_adapter_info(uint32_t adapter_handle, uint32_t type, std::span<std::byte> data) {
    return query_adapter_info(adapter_handle, type, data);
}

void close_gpu_adapter(uint32_t adapter_handle) { close_adapter(adapter_handle); }

// Uses the same two-call enumeration, but each adapter's handle is closed once its type and
// statistics are read. A failed type query leaves adapter_type empty.
std::vector<GpuAdapterReading> read_gpu_adapters() {
    std::vector<GpuAdapterReading> readings;
    const auto enumerate = kmt().enum_adapters2;
    if (!enumerate) return readings;
    KmtEnumAdapters2 count{};
    if (enumerate(&count) < 0 || count.adapter_count == 0 || count.adapter_count > max_adapters) return readings;

    std::vector<KmtAdapterInfo> infos(count.adapter_count);
    std::memset(infos.data(), 0, infos.size() * sizeof(KmtAdapterInfo));
    KmtEnumAdapters2 list{};
    list.adapter_count = count.adapter_count;
    list.adapters = reinterpret_cast<uintptr_t>(infos.data());
    if (enumerate(&list) < 0) return readings;
    const uint32_t used = std::min(count.adapter_count, list.adapter_count);

    for (const KmtAdapter& adapter : parse_enumerated_adapters(std::as_bytes(std::span(infos)), used)) {
        GpuAdapterReading reading;
        reading.luid = adapter.luid;
        uint32_t type = 0;
        // The type is read straight into a uint32_t through a 4-byte span.
        if (query_adapter_info(adapter.handle, kmt_info_adapter_type, std::as_writable_bytes(std::span(&type, 1)))) {
            reading.adapter_type = type;
        }
        // Statistics are queried by LUID, so they do not depend on the handle that is about to be
        // closed.
        reading.statistics = query_gpu_adapter_statistics(adapter.luid);
        close_adapter(adapter.handle);
        readings.push_back(reading);
    }
    return readings;
}

// Opens the adapter by LUID and closes it again before returning. opened is true even if every
// later query fails.
GpuAdapterInfo read_gpu_adapter_info(GpuLuid adapter, uint32_t node_count) {
    GpuAdapterInfo info;
    const auto open = kmt().open_adapter_from_luid;
    KmtOpenAdapterFromLuid opened{};
    opened.luid_low = adapter.low;
    opened.luid_high = adapter.high;
    if (!open || open(&opened) < 0) return info;
    info.opened = true;

    std::vector<std::byte> registry(kmt_registry_info_bytes, std::byte{0});
    if (query_adapter_info(opened.adapter_handle, kmt_info_registry, registry)) {
        info.adapter_name = parse_registry_adapter_name(registry);
    }
    for (uint32_t node = 0; node < node_count; ++node) {
        // A fresh zeroed buffer for each node, so nothing from the previous node's result carries
        // over into the request.
        std::vector<std::byte> metadata(kmt_node_metadata_bytes, std::byte{0});
        // NodeOrdinalAndAdapterIndex: the node in the low word, physical adapter 0 in the high.
        std::memcpy(metadata.data(), &node, sizeof node);
        // A failed node query gives an empty entry, so nodes always holds node_count entries.
        info.nodes.push_back(query_adapter_info(opened.adapter_handle, kmt_info_node_metadata, metadata)
                                 ? parse_node_metadata(metadata)
                                 : std::nullopt);
    }
    close_adapter(opened.adapter_handle);
    return info;
}

std::optional<GpuAdapterStatistics> query_gpu_adapter_statistics(GpuLuid adapter) {
    // A null process and id 0 make this an adapter-wide query.
    const auto result = query_statistics(kmt_statistics_adapter, adapter, nullptr, 0);
    return result ? parse_adapter_statistics(*result) : std::nullopt;
}

std::optional<uint32_t> query_gpu_segment_aperture(GpuLuid adapter, uint32_t segment) {
    // The segment number is passed as the query id.
    const auto result = query_statistics(kmt_statistics_segment, adapter, nullptr, segment);
    return result ? parse_segment_aperture(*result) : std::nullopt;
}

GpuProcessOpen open_process_for_gpu(uint32_t pid, uint64_t start_time) {
    GpuProcessOpen opened;
    UniqueHandle process(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, pid));
    if (!process) {
        // The error is whatever OpenProcess left in GetLastError.
        opened.error = GetLastError();
        return opened;
    }
    // The pid may have passed to a newer process since the list was read.
    FILETIME created{}, exited{}, kernel{}, user{};
    // Creation time is joined into 64 bits as (high << 32) | low and compared with start_time. If
    // GetProcessTimes itself fails, the check is skipped and the handle is accepted.
    if (GetProcessTimes(process.get(), &created, &exited, &kernel, &user) &&
        ((static_cast<uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime) != start_time) {
        opened.error = ERROR_INVALID_PARAMETER;
        return opened;
    }
    opened.process = std::make_unique<WindowsGpuProcess>(std::move(process));
    return opened;
}

std::optional<int64_t> query_gpu_process_node_time(const GpuProcess& process, GpuLuid adapter, uint32_t node) {
    // The node number is passed as the query id, together with this process's handle.
    const auto result = query_statistics(kmt_statistics_process_node, adapter, handle_of(process), node);
    return result ? parse_process_node_time(*result) : std::nullopt;
}

std::optional<uint64_t> query_gpu_process_segment_bytes(const GpuProcess& process, GpuLuid adapter,
                                                        uint32_t segment) {
    // The segment number is passed as the query id, together with this process's handle.
    const auto result = query_statistics(kmt_statistics_process_segment, adapter, handle_of(process), segment);
    return result ? parse_process_segment_bytes(*result) : std::nullopt;
}

std::optional<std::array<std::byte, 776>> query_gpu_statistics(uint32_t type, GpuLuid adapter, uint32_t id) {
    // A raw adapter-wide query of any type, with no process handle.
    return query_statistics(type, adapter, nullptr, id);
}
