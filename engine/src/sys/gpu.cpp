// The parsers of the graphics statistics records and of DRM's fdinfo keys: plain logic, built
// in both trees so they are tested natively.
#include "sys/gpu.h"

#include <cstring>

#include "base/text.h"
#include "base/unicode.h"
#include "base/wide.h"

namespace {

template <class T>
std::optional<T> read_inside(std::span<const std::byte> bytes, size_t offset) {
    if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) return std::nullopt;
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

// UTF-16 text of at most `units` units from `offset`, up to its first NUL; converted and
// trimmed.
std::string wide_text_at(std::span<const std::byte> bytes, size_t offset, size_t units) {
    std::u16string text;
    for (size_t i = 0; i < units; ++i) {
        const auto unit = read_inside<char16_t>(bytes, offset + 2 * i);
        if (!unit || *unit == u'\0') break;
        text.push_back(*unit);
    }
    return std::string(trim_white_space(utf16_to_utf8(text)));
}

// "1234 KiB" as bytes; none for another unit or no number.
std::optional<uint64_t> drm_bytes(std::string_view value) {
    const size_t blank = value.find(' ');
    const auto number = parse_whole_number<uint64_t>(value.substr(0, blank));
    if (!number) return std::nullopt;
    const std::string_view unit = blank == std::string_view::npos ? "" : trim_white_space(value.substr(blank));
    uint64_t scale = 1;
    if (unit == "KiB") {
        scale = 1ULL << 10;
    } else if (unit == "MiB") {
        scale = 1ULL << 20;
    } else if (unit == "GiB") {
        scale = 1ULL << 30;
    } else if (!unit.empty()) {
        return std::nullopt;
    }
    return *number > UINT64_MAX / scale ? UINT64_MAX : *number * scale;
}

}  // namespace

std::vector<KmtAdapter> parse_enumerated_adapters(std::span<const std::byte> bytes, uint32_t count) {
    std::vector<KmtAdapter> adapters;
    for (uint32_t i = 0; i < count && (i + 1) * sizeof(KmtAdapterInfo) <= bytes.size(); ++i) {
        const auto info = *read_inside<KmtAdapterInfo>(bytes, i * sizeof(KmtAdapterInfo));
        adapters.push_back({info.adapter_handle, {info.luid_low, info.luid_high}});
    }
    return adapters;
}

std::string parse_registry_adapter_name(std::span<const std::byte> bytes) { return wide_text_at(bytes, 0, 260); }

std::optional<GpuNodeMetadata> parse_node_metadata(std::span<const std::byte> bytes) {
    if (bytes.size() < kmt_node_metadata_bytes) return std::nullopt;
    GpuNodeMetadata metadata;
    metadata.engine_type = *read_inside<uint32_t>(bytes, kmt_node_engine_type_at);
    metadata.friendly_name = wide_text_at(bytes, kmt_node_friendly_name_at, 32);
    return metadata;
}

std::optional<GpuAdapterStatistics> parse_adapter_statistics(std::span<const std::byte> result) {
    const auto segments = read_inside<uint32_t>(result, 0);  // NbSegments
    const auto nodes = read_inside<uint32_t>(result, 4);     // NodeCount
    if (!segments || !nodes) return std::nullopt;
    return GpuAdapterStatistics{*segments, *nodes};
}

std::optional<uint32_t> parse_segment_aperture(std::span<const std::byte> result) {
    // After CommitLimit, BytesCommitted, BytesResident (u64 each) and the 16-byte Memory record.
    return read_inside<uint32_t>(result, 40);
}

std::optional<uint64_t> parse_segment_resident(std::span<const std::byte> result) {
    return read_inside<uint64_t>(result, 16);  // after CommitLimit and BytesCommitted
}

std::optional<KmtAdapterPerfData> parse_adapter_perf_data(std::span<const std::byte> bytes) {
    return read_inside<KmtAdapterPerfData>(bytes, 0);
}

std::optional<KmtAdapterPerfDataCaps> parse_adapter_perf_caps(std::span<const std::byte> bytes) {
    return read_inside<KmtAdapterPerfDataCaps>(bytes, 0);
}

std::optional<uint64_t> parse_process_segment_bytes(std::span<const std::byte> result) {
    return read_inside<uint64_t>(result, 0);  // BytesCommitted
}

std::optional<int64_t> parse_process_node_time(std::span<const std::byte> result) {
    return read_inside<int64_t>(result, 0);  // RunningTime
}

std::optional<DrmClient> parse_drm_fdinfo(std::string_view text) {
    DrmClient client;
    bool has_pdev = false;
    bool has_id = false;
    while (!text.empty()) {
        const size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string_view key = line.substr(0, colon);
        const std::string_view value = trim_white_space(line.substr(colon + 1));
        if (key == "drm-pdev") {
            client.pdev = std::string(value);
            has_pdev = true;
        } else if (key == "drm-client-id") {
            if (const auto id = parse_whole_number<uint64_t>(value)) {
                client.client_id = *id;
                has_id = true;
            }
        } else if (key == "drm-memory-vram") {
            client.vram_bytes = drm_bytes(value).value_or(0);
        } else if (key == "drm-memory-gtt") {
            client.gtt_bytes = drm_bytes(value).value_or(0);
        } else if (key.starts_with("drm-engine-") && !key.starts_with("drm-engine-capacity-")) {
            const std::string_view name = key.substr(11);
            const std::string_view number = value.ends_with(" ns") ? value.substr(0, value.size() - 3) : value;
            const auto ns = parse_whole_number<uint64_t>(number);
            if (!name.empty() && ns) client.engine_ns[std::string(name)] = *ns;
        }
    }
    if (!has_pdev || !has_id) return std::nullopt;
    return client;
}
