#pragma once
// The kernel graphics statistics: the PC's graphics adapters, their engines (Windows calls them
// nodes) and memory segments, and how long each engine ran a process's work. Windows answers
// through gdi32's D3DKMT functions; the Linux stand-in through DRM's /sys/class/drm and the
// per-client keys of /proc/<pid>/fdinfo.
//
// The Windows records are declared here from their public layouts and read by pure functions
// over bytes, so the layouts are tested natively.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// An adapter's locally unique id.
struct GpuLuid {
    uint32_t low = 0;
    int32_t high = 0;
    bool operator==(const GpuLuid&) const = default;
};

// An adapter statistics query: its memory segments and engines.
struct GpuAdapterStatistics {
    uint32_t segment_count = 0;  // NbSegments
    uint32_t node_count = 0;     // NodeCount
};

// One adapter as the enumeration found it, before any is kept or skipped.
struct GpuAdapterReading {
    GpuLuid luid;
    std::optional<uint32_t> adapter_type;             // the type flags; none when the query failed
    std::optional<GpuAdapterStatistics> statistics;  // none when the query failed
};

// Windows' adapter type flag of a software (render-only, CPU) adapter.
constexpr uint32_t gpu_software_device_flag = 4;

// The metadata of one engine: its driver's name for it (often empty) and its kind.
struct GpuNodeMetadata {
    std::string friendly_name;
    uint32_t engine_type = 0;  // 1 3D, 2 video decode, 3 video encode, ..., 8 crypto
};

// What an opened adapter says about itself, for the names of the GPU lists.
struct GpuAdapterInfo {
    bool opened = false;
    std::optional<std::string> adapter_name;              // none when the query failed
    std::vector<std::optional<GpuNodeMetadata>> nodes;  // per node; none when the query failed
};

// A process opened for its GPU statistics; closed when its owner lets it go. Tests and the
// benchmark give their own.
class GpuProcess {
public:
    virtual ~GpuProcess() = default;
};

struct GpuProcessOpen {
    std::unique_ptr<GpuProcess> process;  // empty when it could not be opened
    uint32_t error = 0;                   // the Windows error when it could not
};

constexpr uint32_t gpu_access_denied = 5;  // ERROR_ACCESS_DENIED

// ---- The readings (Windows: gdi32's D3DKMT functions, each looked up at run time) ----

// Every adapter with its type and statistics; empty when the enumeration fails or finds none
// (as under Wine, which lacks the enumeration).
std::vector<GpuAdapterReading> read_gpu_adapters();

// The adapter's name and its engines' metadata.
GpuAdapterInfo read_gpu_adapter_info(GpuLuid adapter, uint32_t node_count);

std::optional<GpuAdapterStatistics> query_gpu_adapter_statistics(GpuLuid adapter);

// The segment's aperture flag (system memory the GPU reaches through the aperture).
std::optional<uint32_t> query_gpu_segment_aperture(GpuLuid adapter, uint32_t segment);

// Opens the process for statistics (Windows: PROCESS_QUERY_INFORMATION). A pid that now
// belongs to a process other than the one started at `start_time` does not open.
GpuProcessOpen open_process_for_gpu(uint32_t pid, uint64_t start_time);

// The process's running time on one engine, 100 ns units.
std::optional<int64_t> query_gpu_process_node_time(const GpuProcess& process, GpuLuid adapter, uint32_t node);

// The bytes the process has committed in one segment.
std::optional<uint64_t> query_gpu_process_segment_bytes(const GpuProcess& process, GpuLuid adapter,
                                                        uint32_t segment);

// ---- The Windows records (64-bit public layouts; handles and pointers as u64) ----

struct KmtAdapterInfo {  // D3DKMT_ADAPTERINFO
    uint32_t adapter_handle;
    uint32_t luid_low;
    int32_t luid_high;
    uint32_t source_count;
    int32_t precise_present_regions_preferred;
};
static_assert(sizeof(KmtAdapterInfo) == 20);
static_assert(offsetof(KmtAdapterInfo, luid_low) == 4);

struct KmtEnumAdapters2 {  // D3DKMT_ENUMADAPTERS2
    uint32_t adapter_count;
    uint32_t padding;
    uint64_t adapters;  // KmtAdapterInfo*
};
static_assert(sizeof(KmtEnumAdapters2) == 16);

struct KmtOpenAdapterFromLuid {  // D3DKMT_OPENADAPTERFROMLUID
    uint32_t luid_low;
    int32_t luid_high;
    uint32_t adapter_handle;
};
static_assert(sizeof(KmtOpenAdapterFromLuid) == 12);

struct KmtCloseAdapter {  // D3DKMT_CLOSEADAPTER
    uint32_t adapter_handle;
};
static_assert(sizeof(KmtCloseAdapter) == 4);

struct KmtQueryAdapterInfo {  // D3DKMT_QUERYADAPTERINFO
    uint32_t adapter_handle;
    uint32_t type;
    uint64_t data;  // void*
    uint32_t data_size;
    uint32_t padding;
};
static_assert(sizeof(KmtQueryAdapterInfo) == 24);

constexpr uint32_t kmt_info_registry = 8;    // KMTQAITYPE_ADAPTERREGISTRYINFO
constexpr uint32_t kmt_info_adapter_type = 15;  // KMTQAITYPE_ADAPTERTYPE
constexpr uint32_t kmt_info_node_metadata = 25;  // KMTQAITYPE_NODEMETADATA

// D3DKMT_ADAPTERREGISTRYINFO: four texts of 260 UTF-16 units, the adapter's name first.
constexpr size_t kmt_registry_info_bytes = 4 * 260 * 2;
static_assert(kmt_registry_info_bytes == 2080);

// D3DKMT_NODEMETADATA, declared packed (pack 1): the node index, then DXGK_NODEMETADATA (engine
// type, a 32-unit friendly name, flags and two flag bytes), with no padding at the end. Windows
// refuses any other size with STATUS_INVALID_PARAMETER.
#pragma pack(push, 1)
struct KmtNodeMetadata {
    uint32_t node_ordinal_and_adapter_index;
    uint32_t engine_type;        // DXGK_ENGINE_TYPE
    char16_t friendly_name[32];  // DXGK_MAX_METADATA_NAME_LENGTH
    uint32_t flags;              // DXGK_NODEMETADATA_FLAGS
    uint8_t gpu_mmu_supported;
    uint8_t io_mmu_supported;
};
#pragma pack(pop)
static_assert(sizeof(KmtNodeMetadata) == 78);
static_assert(offsetof(KmtNodeMetadata, engine_type) == 4);
static_assert(offsetof(KmtNodeMetadata, friendly_name) == 8);
static_assert(offsetof(KmtNodeMetadata, flags) == 72);
static_assert(offsetof(KmtNodeMetadata, gpu_mmu_supported) == 76);
static_assert(offsetof(KmtNodeMetadata, io_mmu_supported) == 77);
constexpr size_t kmt_node_metadata_bytes = sizeof(KmtNodeMetadata);
constexpr size_t kmt_node_engine_type_at = offsetof(KmtNodeMetadata, engine_type);
constexpr size_t kmt_node_friendly_name_at = offsetof(KmtNodeMetadata, friendly_name);

struct KmtQueryStatistics {  // D3DKMT_QUERYSTATISTICS
    uint32_t type;
    uint32_t luid_low;
    int32_t luid_high;
    uint32_t padding;
    uint64_t process;                       // HANDLE
    alignas(8) std::array<std::byte, 776> result;  // D3DKMT_QUERYSTATISTICS_RESULT
    uint32_t query_id;                      // the segment or node id of the query
    uint32_t padding2;
};
static_assert(sizeof(KmtQueryStatistics) == 0x328);
static_assert(offsetof(KmtQueryStatistics, process) == 16);
static_assert(offsetof(KmtQueryStatistics, result) == 24);
static_assert(offsetof(KmtQueryStatistics, query_id) == 0x320);

// D3DKMT_ADAPTER_PERFDATA: the adapter's live figures (physical adapter 0).
struct KmtAdapterPerfData {
    uint32_t physical_adapter_index;
    uint32_t padding;
    uint64_t memory_frequency;       // Hz
    uint64_t max_memory_frequency;   // Hz
    uint64_t max_memory_frequency_oc;
    uint64_t memory_bandwidth;
    uint64_t pcie_bandwidth;
    uint32_t fan_rpm;
    uint32_t power;        // tenths of a percent of the adapter's reference
    uint32_t temperature;  // tenths of a degree Celsius
    uint8_t power_state_override;
    uint8_t padding2[3];
};
static_assert(sizeof(KmtAdapterPerfData) == 64);
static_assert(offsetof(KmtAdapterPerfData, memory_frequency) == 8);
static_assert(offsetof(KmtAdapterPerfData, fan_rpm) == 48);
static_assert(offsetof(KmtAdapterPerfData, temperature) == 56);

// D3DKMT_ADAPTER_PERFDATACAPS: the adapter's limits.
struct KmtAdapterPerfDataCaps {
    uint32_t physical_adapter_index;
    uint32_t padding;
    uint64_t max_memory_bandwidth;
    uint64_t max_pcie_bandwidth;
    uint32_t max_fan_rpm;
    uint32_t temperature_max;      // tenths of a degree Celsius
    uint32_t temperature_warning;  // tenths of a degree Celsius
    uint32_t padding2;
};
static_assert(sizeof(KmtAdapterPerfDataCaps) == 40);
static_assert(offsetof(KmtAdapterPerfDataCaps, max_fan_rpm) == 24);
static_assert(offsetof(KmtAdapterPerfDataCaps, temperature_warning) == 32);

constexpr uint32_t kmt_info_adapter_perf_data = 62;       // KMTQAITYPE_ADAPTERPERFDATA
constexpr uint32_t kmt_info_adapter_perf_data_caps = 63;  // KMTQAITYPE_ADAPTERPERFDATA_CAPS

constexpr uint32_t kmt_statistics_adapter = 0;
constexpr uint32_t kmt_statistics_segment = 3;
constexpr uint32_t kmt_statistics_process_segment = 4;
constexpr uint32_t kmt_statistics_process_node = 6;

// ---- Parsers of the Windows records (pure, built in both trees) ----

// The adapters that an enumeration wrote: `count` records from the start of `bytes`, as many as
// fit.
struct KmtAdapter {
    uint32_t handle = 0;
    GpuLuid luid;
};
std::vector<KmtAdapter> parse_enumerated_adapters(std::span<const std::byte> bytes, uint32_t count);

// Every adapter the enumeration gives, each with an open handle that the caller closes with
// close_gpu_adapter; empty without the enumeration (Wine) or when it fails.
std::vector<KmtAdapter> enum_gpu_adapters();
// One D3DKMTQueryAdapterInfo of `type` into `data`; false when refused.
bool query_gpu_adapter_info(uint32_t adapter_handle, uint32_t type, std::span<std::byte> data);
void close_gpu_adapter(uint32_t adapter_handle);

// The adapter's name from D3DKMT_ADAPTERREGISTRYINFO: up to its first NUL within 260 units,
// invalid UTF-16 replaced, trimmed.
std::string parse_registry_adapter_name(std::span<const std::byte> bytes);

// The engine type and friendly name (up to its first NUL within 32 units, trimmed) of
// D3DKMT_NODEMETADATA; none when `bytes` is short.
std::optional<GpuNodeMetadata> parse_node_metadata(std::span<const std::byte> bytes);

// The fields read from a statistics result (the 776 bytes of QueryResult); none when short.
std::optional<GpuAdapterStatistics> parse_adapter_statistics(std::span<const std::byte> result);
std::optional<uint32_t> parse_segment_aperture(std::span<const std::byte> result);
std::optional<uint64_t> parse_process_segment_bytes(std::span<const std::byte> result);
std::optional<int64_t> parse_process_node_time(std::span<const std::byte> result);
// The bytes of a segment statistics result that sit in video memory (BytesResident).
std::optional<uint64_t> parse_segment_resident(std::span<const std::byte> result);
// The answers of the two performance queries; none when `bytes` is short.
std::optional<KmtAdapterPerfData> parse_adapter_perf_data(std::span<const std::byte> bytes);
std::optional<KmtAdapterPerfDataCaps> parse_adapter_perf_caps(std::span<const std::byte> bytes);

// One statistics query of `type` (adapter or segment) for the adapter, the segment id in
// `id`: the 776 result bytes, or none when refused.
std::optional<std::array<std::byte, 776>> query_gpu_statistics(uint32_t type, GpuLuid adapter, uint32_t id);

// ---- The Linux stand-in's DRM client keys (pure, built in both trees) ----

// One DRM client of a process, from one /proc/<pid>/fdinfo/<fd> text.
struct DrmClient {
    std::string pdev;       // drm-pdev: the card's PCI address
    uint64_t client_id = 0;  // drm-client-id
    std::map<std::string, uint64_t> engine_ns;  // drm-engine-<name>: busy nanoseconds
    uint64_t vram_bytes = 0;                    // drm-memory-vram
    uint64_t gtt_bytes = 0;                     // drm-memory-gtt
};

// None for an fdinfo that is not a DRM client's (no drm-pdev or drm-client-id).
std::optional<DrmClient> parse_drm_fdinfo(std::string_view text);
