// The hardware inventory's Windows readings: the firmware tables, the processor's registry
// values, SetupAPI device sets with their properties, storage, volume and battery control codes,
// the interface table, the WLAN API, the display configuration and the graphics kernel.
// Functions that Wine or older systems may lack (configuration manager properties, WLAN,
// display configuration, D3DKMT) are looked up at run time. One file over 600 lines: it is the
// one Windows half of hardware_sources.h, a row of short readings that share the helpers above.
#include "sys/hardware_sources.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <netioapi.h>
#include <setupapi.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "sys/gpu.h"
#include "sys/registry.h"
#include "sys/win.h"

// The interface table parser's fixed offsets hold only if the SDK's row is exactly
// interface_row_bytes long and the rows start at offset 8. Any mismatch stops the build.
static_assert(sizeof(MIB_IF_ROW2) == interface_row_bytes);
static_assert(offsetof(MIB_IF_TABLE2, Table) == 8);

namespace {

// ---- Run-time functions and locally declared records ----

struct PropertyKey {  // DEVPROPKEY
    // Laid out as the property key record, so that a pointer to it can be passed straight to the
    // run-time function.
    GUID set;
    ULONG id;
};

using GetDevNodePropertyFn = DWORD(WINAPI*)(DWORD, const PropertyKey*, ULONG*, BYTE*, ULONG*, ULONG);
using GetParentFn = DWORD(WINAPI*)(DWORD*, DWORD, ULONG);

// Looked up once, on first use. When cfgmgr32 lacks the function it is null, and every device
// property read then gives none.
GetDevNodePropertyFn get_devnode_property() {
    static const auto fn = find_function<GetDevNodePropertyFn>(L"cfgmgr32.dll", "CM_Get_DevNode_PropertyW");
    return fn;
}
// When this is null, device_pcie_link cannot climb to parents.
GetParentFn get_parent() {
    static const auto fn = find_function<GetParentFn>(L"cfgmgr32.dll", "CM_Get_Parent");
    return fn;
}

constexpr GUID disk_interface = {0x53F56307, 0xB6BF, 0x11D0, {0x94, 0xF2, 0x00, 0xA0, 0xC9, 0x1E, 0xFB, 0x8B}};
constexpr GUID display_class = {0x4D36E968, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};
constexpr GUID net_class = {0x4D36E972, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};
constexpr GUID battery_interface = {0x72631E54, 0x78A4, 0x11D0, {0xBC, 0xF7, 0x00, 0xAA, 0x00, 0xB7, 0xB3, 0x2A}};

constexpr GUID device_desc_set = {0xA45C254E, 0xDF1C, 0x4EFD, {0x80, 0x20, 0x67, 0xD1, 0x46, 0xA8, 0x50, 0xE0}};
constexpr GUID driver_set = {0xA8B865DD, 0x2E3D, 0x4094, {0xAD, 0x97, 0xE5, 0x93, 0xA7, 0x0C, 0x75, 0xD6}};
constexpr GUID pci_set = {0x3AB22E31, 0x8264, 0x4B4E, {0x9A, 0xF5, 0xA8, 0xD2, 0xD8, 0xE3, 0x3E, 0x62}};
constexpr PropertyKey device_desc_key{device_desc_set, 2};
constexpr PropertyKey driver_date_key{driver_set, 2};
constexpr PropertyKey driver_version_key{driver_set, 3};

constexpr DWORD storage_query_property = 0x2D1400;
constexpr DWORD storage_get_device_number = 0x2D1080;
constexpr DWORD storage_predict_failure = 0x2D1100;
constexpr DWORD disk_get_geometry_ex = 0x700A0;
constexpr DWORD volume_get_disk_extents = 0x560000;
constexpr DWORD battery_query_tag = 0x294040;
constexpr DWORD battery_query_information = 0x294044;

// Owns a SetupAPI device set.
class DeviceSet {
public:
    // Takes ownership of the set. Copying is deleted so that the list is destroyed exactly once.
    explicit DeviceSet(HDEVINFO set) : set_(set) {}
    DeviceSet(const DeviceSet&) = delete;
    DeviceSet& operator=(const DeviceSet&) = delete;
    ~DeviceSet() {
        // Null and INVALID_HANDLE_VALUE both count as no set, so a failed SetupDiGetClassDevsW
        // result is never destroyed.
        if (*this) SetupDiDestroyDeviceInfoList(set_);
    }
    explicit operator bool() const { return set_ != INVALID_HANDLE_VALUE && set_ != nullptr; }
    HDEVINFO get() const { return set_; }

private:
    HDEVINFO set_;
};

// Reads up to the first NUL or `units` characters, decodes them, and trims spaces, tabs, CR and LF
// from both ends. For example, L"  Disk \0x" gives "Disk", and an all-blank text gives "".
std::string wide_buffer_text(const wchar_t* text, size_t units) {
    size_t length = 0;
    while (length < units && text[length] != 0) ++length;
    const std::string decoded = from_wide(std::wstring_view(text, length));
    const size_t first = decoded.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return decoded.substr(first, decoded.find_last_not_of(" \t\r\n") - first + 1);
}

// A device property into a 512-byte buffer; the bytes returned, none when refused.
std::optional<std::vector<std::byte>> device_property(DWORD device, const PropertyKey& key) {
    const auto get = get_devnode_property();
    if (!get) return std::nullopt;
    // A fixed 512-byte buffer; a property that needs more makes the call fail, and that gives
    // none.
    std::vector<std::byte> buffer(512, std::byte{0});
    ULONG type = 0;
    ULONG size = static_cast<ULONG>(buffer.size());
    // Any nonzero configuration manager result counts as refused. The property type is written but
    // never checked.
    if (get(device, &key, &type, reinterpret_cast<BYTE*>(buffer.data()), &size, 0) != 0) return std::nullopt;
    // The buffer is cut to the size the call reports, never past 512.
    buffer.resize(std::min<size_t>(size, buffer.size()));
    return buffer;
}

std::optional<std::string> device_text_property(DWORD device, const PropertyKey& key) {
    const auto bytes = device_property(device, key);
    if (!bytes) return std::nullopt;
    // The bytes are taken as UTF-16 units, so an odd last byte is dropped. A blank text counts as
    // no value.
    std::wstring text(bytes->size() / 2, L'\0');
    std::memcpy(text.data(), bytes->data(), text.size() * 2);
    std::string value = wide_buffer_text(text.c_str(), text.size());
    if (value.empty()) return std::nullopt;
    return value;
}

std::optional<uint32_t> device_u32_property(DWORD device, const PropertyKey& key) {
    const auto bytes = device_property(device, key);
    if (!bytes || bytes->size() < 4) return std::nullopt;
    uint32_t value = 0;
    std::memcpy(&value, bytes->data(), 4);
    return value;
}

// Fewer than 8 bytes, or a zero date, count as no answer.
std::optional<uint64_t> device_driver_filetime(DWORD device) {
    const auto bytes = device_property(device, driver_date_key);
    if (!bytes || bytes->size() < 8) return std::nullopt;
    uint64_t value = 0;
    std::memcpy(&value, bytes->data(), 8);
    if (value == 0) return std::nullopt;
    return value;
}

// The link of the device or, up to `ancestors` levels, of its parents; the first device with a
// current link speed decides.
std::optional<PcieLinkReading> device_pcie_link(DWORD device, int ancestors) {
    // Level 0 is the device itself. Each further level moves to the parent through CM_Get_Parent,
    // up to `ancestors` parents.
    for (int level = 0;; ++level) {
        // Property ids 9 and 10 fill the current speed and width, and ids 11 and 12 fill the
        // maxima, which become 0 when not answered.
        if (const auto speed = device_u32_property(device, {pci_set, 9})) {
            const auto width = device_u32_property(device, {pci_set, 10});
            // The first device that has a speed decides even when its values are unusable. A speed
            // outside 1–9, a missing width or a width of 0 gives none without trying the parents.
            if (*speed < 1 || *speed > 9 || !width || *width == 0) return std::nullopt;
            return PcieLinkReading{*speed, *width, device_u32_property(device, {pci_set, 11}).value_or(0),
                                   device_u32_property(device, {pci_set, 12}).value_or(0)};
        }
        // With `ancestors` 0, only the device itself is asked.
        if (level >= ancestors) return std::nullopt;
        DWORD parent = 0;
        const auto parent_of = get_parent();
        // A missing function or a failed parent lookup ends the search with none.
        if (!parent_of || parent_of(&parent, device, 0) != 0) return std::nullopt;
        device = parent;
    }
}

struct InterfacePath {
    std::wstring path;
    DWORD device = 0;
};

// Goes through at most 64 interfaces of `guid`. The first failed enumeration ends the list, while
// an interface whose detail cannot be read is skipped.
std::vector<InterfacePath> device_interface_paths(HDEVINFO set, const GUID& guid) {
    std::vector<InterfacePath> paths;
    for (DWORD index = 0; index < 64; ++index) {
        SP_DEVICE_INTERFACE_DATA data;
        std::memset(&data, 0, sizeof data);
        data.cbSize = sizeof data;
        if (!SetupDiEnumDeviceInterfaces(set, nullptr, &guid, index, &data)) break;
        // One zeroed, 8-aligned 2048-byte buffer holds the detail record. cbSize takes the
        // record's fixed size, not the buffer's.
        alignas(8) std::byte buffer[2048] = {};
        auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(buffer);
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
        SP_DEVINFO_DATA info;
        std::memset(&info, 0, sizeof info);
        info.cbSize = sizeof info;
        if (!SetupDiGetDeviceInterfaceDetailW(set, &data, detail, sizeof buffer, nullptr, &info)) continue;
        // The path is read for at most 1022 units, the 2048 bytes less the 4-byte size field. It
        // is trimmed and turned back into a wide string.
        const std::string text = wide_buffer_text(detail->DevicePath, 1022);
        paths.push_back({to_wide(text), info.DevInst});
    }
    return paths;
}

// The default access of 0 asks for neither read nor write. The read and write sharing lets the
// device be opened while others have it open.
UniqueHandle open_device(const std::wstring& path, DWORD access = 0) {
    return UniqueHandle(CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    0, nullptr));
}

// A control code's answer; none when refused.
std::optional<std::vector<std::byte>> control(HANDLE device, DWORD code, const void* in, DWORD in_size,
                                              DWORD out_size) {
    // A zeroed output of out_size bytes, cut to what the driver returned. A failed call gives
    // none; a call that returns no bytes gives an empty vector.
    std::vector<std::byte> out(out_size, std::byte{0});
    DWORD returned = 0;
    if (!DeviceIoControl(device, code, const_cast<void*>(in), in_size, out.data(), out_size, &returned, nullptr))
        return std::nullopt;
    out.resize(std::min<DWORD>(returned, out_size));
    return out;
}

std::optional<std::vector<std::byte>> storage_property(HANDLE device, uint32_t property, DWORD out_size) {
    // Three 32-bit words: the property id, then zero for the query type and the extra field.
    uint32_t query[3] = {property, 0, 0};  // STORAGE_PROPERTY_QUERY: standard query
    return control(device, storage_query_property, query, sizeof query, out_size);
}

// Reads a T at `at` in native byte order. When the vector is too short it returns zero instead of
// reading, so short answers quietly give 0.
template <class T>
T value_at(const std::vector<std::byte>& bytes, size_t at) {
    T value{};
    if (bytes.size() >= at + sizeof(T)) std::memcpy(&value, bytes.data() + at, sizeof(T));
    return value;
}

// The protocol-specific query of the NVMe SMART / health log; the whole answer.
std::vector<std::byte> read_nvme_health_log(HANDLE device) {
    std::vector<std::byte> input(560, std::byte{0});
    // The eight words are laid out in order from offset 0, and the rest of the 560-byte request
    // stays zero.
    const uint32_t fields[] = {49, 0, 3, 2, 2, 0, 40, 512};  // property, query type, then the protocol data
    std::memcpy(input.data(), fields, 8);
    std::memcpy(input.data() + 8, fields + 2, sizeof fields - 8);
    std::vector<std::byte> output(560, std::byte{0});
    DWORD returned = 0;
    // Any failure gives an empty vector, which DiskAnswers treats as refused.
    if (!DeviceIoControl(device, storage_query_property, input.data(), 560, output.data(), 560, &returned, nullptr))
        return {};
    output.resize(std::min<DWORD>(returned, 560));
    return output;
}

}  // namespace

std::vector<std::byte> read_smbios_tables() {
    constexpr DWORD provider = 0x52534D42;  // 'RSMB'
    // Called first with no buffer to learn the size; 0, or more than 1 MiB, gives no tables.
    const UINT size = GetSystemFirmwareTable(provider, 0, nullptr, 0);
    if (size == 0 || size > 1'048'576) return {};
    std::vector<std::byte> bytes(size, std::byte{0});
    const UINT read = GetSystemFirmwareTable(provider, 0, bytes.data(), size);
    // The result is cut to what the second call actually wrote.
    bytes.resize(std::min(read, size));
    return bytes;
}

ProcessorIdentity read_processor_identity() {
    constexpr const char* key = "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0";
    // Only the first processor's registry key is read; either value is none when it is missing.
    return {reg_get_string(RegistryRoot::LocalMachine, key, "ProcessorNameString"), reg_get_dword(key, "~MHz")};
}

bool firmware_virtualization_enabled() { return IsProcessorFeaturePresent(21) != FALSE; }

std::vector<VolumeAnswer> read_volumes() {
    std::vector<VolumeAnswer> volumes;
    const DWORD letters = GetLogicalDrives();
    // Bit i of the mask stands for the letter 'A' + i.
    for (int i = 0; i < 26; ++i) {
        if (!(letters & (1u << i))) continue;
        const std::wstring name = {static_cast<wchar_t>(L'A' + i), L':'};
        const std::wstring root = name + L"\\";
        const UINT type = GetDriveTypeW(root.c_str());
        // Only removable and fixed drives are considered.
        if (type != DRIVE_REMOVABLE && type != DRIVE_FIXED) continue;
        wchar_t target[128] = {};
        if (QueryDosDeviceW(name.c_str(), target, 128) == 0) continue;
        // Keeps only letters whose DOS device target starts with \Device\HarddiskVolume.
        if (std::wstring_view(target).rfind(L"\\Device\\HarddiskVolume", 0) != 0) continue;
        // Opened with no access rights, as open_device does by default.
        const UniqueHandle volume = open_device(L"\\\\.\\" + name);
        if (!volume) continue;
        const auto extents = control(volume.get(), volume_get_disk_extents, nullptr, 0, 64);
        // The answer starts with a 32-bit extent count. It must be nonzero and the answer at least
        // 12 bytes long. Only the disk number at 8, from the first extent, is used, so a volume
        // spread over several disks is listed under the first one.
        if (!extents || extents->size() < 12 || value_at<uint32_t>(*extents, 0) == 0) continue;
        VolumeAnswer answer;
        answer.disk = value_at<uint32_t>(*extents, 8);
        answer.name = from_wide(name);
        ULARGE_INTEGER free{}, total{};
        // free_bytes is the volume's total free space, not the caller's share: the
        // caller-available output is passed as null. If the call fails, both sizes stay 0.
        if (GetDiskFreeSpaceExW(root.c_str(), nullptr, &total, &free)) {
            answer.free_bytes = free.QuadPart;
            answer.total_bytes = total.QuadPart;
        }
        volumes.push_back(std::move(answer));
    }
    return volumes;
}

std::vector<DiskAnswers> read_disks() {
    std::vector<DiskAnswers> disks;
    // Present devices that expose the disk interface; DeviceSet destroys the set on every return
    // path.
    const DeviceSet set(SetupDiGetClassDevsW(&disk_interface, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE));
    if (!set) return disks;
    for (const InterfacePath& entry : device_interface_paths(set.get(), disk_interface)) {
        const UniqueHandle device = open_device(entry.path);
        if (!device) continue;
        // A disk is kept only if it answers its device number with at least 8 bytes; the number is
        // read at offset 4.
        const auto number = control(device.get(), storage_get_device_number, nullptr, 0, 12);
        if (!number || number->size() < 8) continue;
        DiskAnswers disk;
        disk.path = from_wide(entry.path);
        disk.device_number = value_at<uint32_t>(*number, 4);
        // A refused descriptor leaves it empty, and the bus then reads as 0.
        disk.descriptor = storage_property(device.get(), 0, 1024).value_or(std::vector<std::byte>{});
        // The bus type at 28 is read only when at least 32 bytes came back.
        const uint32_t bus = disk.descriptor.size() >= 32 ? value_at<uint32_t>(disk.descriptor, 28) : 0;
        // Each optional field is set only when its query answers with enough bytes; otherwise it
        // stays none.
        if (const auto seek = storage_property(device.get(), 7, 12); seek && seek->size() > 8)
            disk.seek_penalty = value_at<uint8_t>(*seek, 8) != 0;
        if (const auto geometry = control(device.get(), disk_get_geometry_ex, nullptr, 0, 64))
            disk.size_bytes = value_at<uint64_t>(*geometry, 24);
        // Only bus 17 disks get the health log and the PCIe link, which may climb up to three
        // parents.
        if (bus == 17) {
            disk.health_answer = read_nvme_health_log(device.get());
            disk.link = device_pcie_link(entry.device, 3);
        }
        // Any nonzero first word counts as predicted failure.
        if (const auto predict = control(device.get(), storage_predict_failure, nullptr, 0, 516); predict && predict->size() >= 4)
            disk.predict_failure = value_at<uint32_t>(*predict, 0) != 0;
        // read_disk_live repeats this same temperature query.
        disk.temperature = storage_property(device.get(), 52, 256).value_or(std::vector<std::byte>{});
        if (const auto trim = storage_property(device.get(), 8, 12); trim && trim->size() >= 9)
            disk.trim = value_at<uint8_t>(*trim, 8) != 0;
        if (const auto cache = storage_property(device.get(), 4, 32); cache && cache->size() >= 16)
            disk.write_cache = value_at<uint32_t>(*cache, 12);
        disks.push_back(std::move(disk));
    }
    return disks;
}

std::optional<DiskLiveAnswers> read_disk_live(const std::string& path, bool nvme) {
    // Opens the path saved in DiskAnswers again; `nvme` alone decides whether the health log is
    // read.
    const UniqueHandle device = open_device(to_wide(path));
    if (!device) return std::nullopt;
    DiskLiveAnswers live;
    live.temperature = storage_property(device.get(), 52, 256).value_or(std::vector<std::byte>{});
    if (nvme) live.health_answer = read_nvme_health_log(device.get());
    return live;
}

std::vector<InterfaceRow> read_interface_rows() {
    MIB_IF_TABLE2* table = nullptr;
    // GetIfTable2 allocates the table, and FreeMibTable releases it once the rows have been copied
    // out by the parser.
    if (GetIfTable2(&table) != NO_ERROR || !table) return {};
    // The span covers the 8-byte header and exactly NumEntries rows, so the parser's bounds checks
    // see the table's real end.
    const size_t bytes = 8 + size_t{table->NumEntries} * sizeof(MIB_IF_ROW2);
    std::vector<InterfaceRow> rows = parse_interface_table(std::span(reinterpret_cast<const std::byte*>(table), bytes));
    FreeMibTable(table);
    return rows;
}

std::vector<std::pair<std::string, uint64_t>> network_driver_dates() {
    std::vector<std::pair<std::string, uint64_t>> dates;
    // Present devices of the network class, at most 256 of them.
    const DeviceSet set(SetupDiGetClassDevsW(&net_class, nullptr, nullptr, DIGCF_PRESENT));
    if (!set) return dates;
    for (DWORD index = 0; index < 256; ++index) {
        SP_DEVINFO_DATA info;
        std::memset(&info, 0, sizeof info);
        info.cbSize = sizeof info;
        if (!SetupDiEnumDeviceInfo(set.get(), index, &info)) break;
        // The driver key holds NetCfgInstanceId; a device whose key cannot be opened is skipped.
        const HKEY key = SetupDiOpenDevRegKey(set.get(), &info, DICS_FLAG_GLOBAL, 0, DIREG_DRV, KEY_READ);
        if (key == INVALID_HANDLE_VALUE || key == nullptr) continue;
        wchar_t value[128] = {};
        // The size is one wchar_t less than the buffer, so even a value that fills it ends in the
        // zero the array started with.
        DWORD size = sizeof value - sizeof(wchar_t);
        DWORD type = 0;
        const LSTATUS status =
            RegQueryValueExW(key, L"NetCfgInstanceId", nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
        RegCloseKey(key);
        // Only REG_SZ values are used.
        if (status != ERROR_SUCCESS || type != REG_SZ) continue;
        std::string id = wide_buffer_text(value, 127);
        // Upper-cased in ASCII only, matching the upper-case hex digits of the GUID texts that
        // guid_text writes.
        for (char& c : id)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        // Devices without a driver date are left out.
        if (const auto date = device_driver_filetime(info.DevInst)) dates.emplace_back(std::move(id), *date);
    }
    return dates;
}

namespace {

using WlanOpenFn = DWORD(WINAPI*)(DWORD, void*, DWORD*, HANDLE*);
using WlanCloseFn = DWORD(WINAPI*)(HANDLE, void*);
using WlanEnumFn = DWORD(WINAPI*)(HANDLE, void*, void**);
using WlanQueryFn = DWORD(WINAPI*)(HANDLE, const GUID*, DWORD, void*, DWORD*, void**, DWORD*);
using WlanBssListFn = DWORD(WINAPI*)(HANDLE, const GUID*, const void*, DWORD, BOOL, void*, void**);
using WlanFreeFn = void(WINAPI*)(void*);

struct WlanFunctions {
    WlanOpenFn open = nullptr;
    WlanCloseFn close = nullptr;
    WlanEnumFn enumerate = nullptr;
    WlanQueryFn query = nullptr;
    WlanBssListFn bss_list = nullptr;
    WlanFreeFn free = nullptr;
    // True only when all six functions were found; WlanClient opens nothing otherwise.
    bool complete() const { return open && close && enumerate && query && bss_list && free; }
};

// Looked up once per process; any entry is null when wlanapi.dll lacks it.
const WlanFunctions& wlan() {
    static const WlanFunctions f{
        find_function<WlanOpenFn>(L"wlanapi.dll", "WlanOpenHandle"),
        find_function<WlanCloseFn>(L"wlanapi.dll", "WlanCloseHandle"),
        find_function<WlanEnumFn>(L"wlanapi.dll", "WlanEnumInterfaces"),
        find_function<WlanQueryFn>(L"wlanapi.dll", "WlanQueryInterface"),
        find_function<WlanBssListFn>(L"wlanapi.dll", "WlanGetNetworkBssList"),
        find_function<WlanFreeFn>(L"wlanapi.dll", "WlanFreeMemory"),
    };
    return f;
}

// An open WLAN client handle; closed when it goes.
class WlanClient {
public:
    WlanClient() {
        DWORD version = 0;
        // Asks for client version 2. When a function is missing or the open fails, the handle
        // stays null, and callers check that through get().
        if (wlan().complete() && wlan().open(2, nullptr, &version, &handle_) != 0) handle_ = nullptr;
    }
    WlanClient(const WlanClient&) = delete;
    WlanClient& operator=(const WlanClient&) = delete;
    ~WlanClient() {
        if (handle_) wlan().close(handle_, nullptr);
    }
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_ = nullptr;
};

// Parses the braced form that guid_text writes; hex digits of either case are accepted. Text that
// does not fill all 11 fields gives none.
std::optional<GUID> guid_from_text(const std::string& text) {
    GUID guid{};
    unsigned long data1 = 0;
    unsigned int d2 = 0, d3 = 0, d4[8] = {};
    if (std::sscanf(text.c_str(), "{%8lx-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x}", &data1, &d2, &d3, &d4[0], &d4[1], &d4[2],
                    &d4[3], &d4[4], &d4[5], &d4[6], &d4[7]) != 11)
        return std::nullopt;
    guid.Data1 = data1;
    guid.Data2 = static_cast<unsigned short>(d2);
    guid.Data3 = static_cast<unsigned short>(d3);
    for (int i = 0; i < 8; ++i) guid.Data4[i] = static_cast<unsigned char>(d4[i]);
    return guid;
}

}  // namespace

std::vector<std::string> wifi_interface_guids() {
    std::vector<std::string> guids;
    const WlanClient client;
    if (!client.get()) return guids;
    void* list = nullptr;
    // The list starts with a 32-bit count. Each entry is 532 bytes from offset 8, and its first 16
    // bytes are read as the GUID.
    if (wlan().enumerate(client.get(), nullptr, &list) != 0 || !list) return guids;
    const auto* bytes = static_cast<const std::byte*>(list);
    uint32_t count = 0;
    std::memcpy(&count, bytes, 4);
    // At most 16 GUIDs, however many interfaces are listed.
    for (uint32_t i = 0; i < count && i < 16; ++i)
        guids.push_back(guid_text(std::span<const std::byte, 16>(bytes + 8 + size_t{i} * 532, 16)));
    wlan().free(list);
    return guids;
}

std::optional<WifiConnection> wifi_connection(const std::string& guid_string) {
    const auto guid = guid_from_text(guid_string);
    const WlanClient client;
    // A GUID text that does not parse, or no WLAN client, gives none.
    if (!guid || !client.get()) return std::nullopt;
    void* data = nullptr;
    DWORD size = 0;
    const DWORD queried = wlan().query(client.get(), &*guid, 7, nullptr, &size, &data, nullptr);
    // A refusal of the attributes withholds everything: the connection comes back marked All, with
    // zero figures and no frequency.
    if (is_wifi_location_refusal(queried)) {
        WifiConnection withheld;
        withheld.withheld = WifiWithheld::All;
        return withheld;
    }
    if (queried != 0 || !data) return std::nullopt;
    // The attributes are copied into a vector before the WLAN memory is freed; the parse and the
    // later SSID pointer both use the copy.
    std::vector<std::byte> attributes(size);
    std::memcpy(attributes.data(), data, size);
    wlan().free(data);
    const std::optional<WifiAttributes> a = parse_wifi_attributes(attributes);
    if (!a) return std::nullopt;

    WifiConnection c;
    c.phy_type = a->phy_type;
    c.signal_quality = a->signal_quality;
    c.rx_kbps = a->rx_kbps;
    // Asked with the connection's own security flag: an open network's entry is listed only
    // when the flag is off.
    void* list = nullptr;
    // The SSID is passed as a pointer into the copied attributes, so `attributes` must outlive
    // this call.
    const DWORD listed = wlan().bss_list(client.get(), &*guid, attributes.data() + wifi_attributes_ssid_at,
                                         a->bss_type, a->security_enabled ? TRUE : FALSE, nullptr, &list);
    // A refused list still returns the connection's figures, marked Band, with no centre
    // frequency.
    if (is_wifi_location_refusal(listed)) c.withheld = WifiWithheld::Band;
    if (listed == 0 && list) {
        uint32_t total = 0;  // WLAN_BSS_LIST: its total size first, then the count
        std::memcpy(&total, list, sizeof total);
        // The span's length comes from the list's own total-size field.
        c.centre_khz = wifi_bss_centre_khz(std::span(static_cast<const std::byte*>(list), total), a->bssid);
    }
    // Freed whenever it was allocated, whatever status the call gave.
    if (list) wlan().free(list);
    return c;
}

std::vector<GraphicsAdapterAnswers> read_graphics_adapters() {
    std::vector<GraphicsAdapterAnswers> answers;
    // Every adapter gets an entry even when all its queries fail, and its handle is closed after
    // the queries.
    for (const KmtAdapter& adapter : enum_gpu_adapters()) {
        GraphicsAdapterAnswers a;
        a.luid_low = adapter.luid.low;
        a.luid_high = adapter.luid.high;
        uint32_t type = 0;
        // Each query fills its field only on success; otherwise the field stays none, empty or 0.
        if (query_gpu_adapter_info(adapter.handle, kmt_info_adapter_type, std::as_writable_bytes(std::span(&type, 1))))
            a.adapter_type = type;
        std::vector<std::byte> registry(kmt_registry_info_bytes, std::byte{0});
        if (query_gpu_adapter_info(adapter.handle, kmt_info_registry, registry))
            a.name = parse_registry_adapter_name(registry);
        std::vector<std::byte> segments(24, std::byte{0});
        // The 24-byte answer's 64-bit values at 0 and 16 are kept as the dedicated and shared
        // sizes.
        if (query_gpu_adapter_info(adapter.handle, 3, segments)) {
            a.dedicated_bytes = value_at<uint64_t>(segments, 0);
            a.shared_bytes = value_at<uint64_t>(segments, 16);
        }
        uint64_t version = 0;
        if (query_gpu_adapter_info(adapter.handle, 18, std::as_writable_bytes(std::span(&version, 1))))
            a.umd_version = version;
        close_gpu_adapter(adapter.handle);
        answers.push_back(std::move(a));
    }
    return answers;
}

std::vector<DisplayDeviceAnswers> read_display_devices() {
    std::vector<DisplayDeviceAnswers> devices;
    // Present display-class devices, at most 256. Each gets an entry, with an empty description
    // when none is answered.
    const DeviceSet set(SetupDiGetClassDevsW(&display_class, nullptr, nullptr, DIGCF_PRESENT));
    if (!set) return devices;
    for (DWORD index = 0; index < 256; ++index) {
        SP_DEVINFO_DATA info;
        std::memset(&info, 0, sizeof info);
        info.cbSize = sizeof info;
        if (!SetupDiEnumDeviceInfo(set.get(), index, &info)) break;
        DisplayDeviceAnswers device;
        device.description = device_text_property(info.DevInst, device_desc_key).value_or("");
        device.driver_version = device_text_property(info.DevInst, driver_version_key);
        device.driver_date = device_driver_filetime(info.DevInst);
        // With `ancestors` 0, only the display device itself is asked for a link.
        device.link = device_pcie_link(info.DevInst, 0);
        devices.push_back(std::move(device));
    }
    return devices;
}

std::vector<GraphicsLiveAnswers> read_graphics_live() {
    std::vector<GraphicsLiveAnswers> answers;
    for (const KmtAdapter& adapter : enum_gpu_adapters()) {
        GraphicsLiveAnswers a;
        a.luid_low = adapter.luid.low;
        a.luid_high = adapter.luid.high;
        std::vector<std::byte> adapter_perf(64, std::byte{0});
        if (query_gpu_adapter_info(adapter.handle, 62, adapter_perf))
            a.temperature_tenths = value_at<uint32_t>(adapter_perf, 56);
        std::vector<std::byte> node_perf(56, std::byte{0});
        if (query_gpu_adapter_info(adapter.handle, 61, node_perf)) {
            a.frequency_hz = value_at<uint64_t>(node_perf, 8);
            a.max_frequency_hz = value_at<uint64_t>(node_perf, 16);
        }
        close_gpu_adapter(adapter.handle);
        // As with the adapters, every adapter gets an entry even when both queries fail.
        answers.push_back(a);
    }
    return answers;
}

namespace {

using BufferSizesFn = LONG(WINAPI*)(UINT32, UINT32*, UINT32*);
using QueryConfigFn = LONG(WINAPI*)(UINT32, UINT32*, void*, UINT32*, void*, void*);
using DeviceInfoFn = LONG(WINAPI*)(void*);

struct DeviceInfoHeader {  // DISPLAYCONFIG_DEVICE_INFO_HEADER
    uint32_t type;
    uint32_t size;
    uint32_t luid_low;
    int32_t luid_high;
    uint32_t id;
};
// The header must be exactly 20 bytes, because the requests are read by raw offsets that follow
// it.
static_assert(sizeof(DeviceInfoHeader) == 20);

// One device-info request: a zeroed structure whose header names the request and the path end.
std::optional<std::vector<std::byte>> device_info(DeviceInfoFn get, uint32_t type, uint32_t size,
                                                  const std::vector<std::byte>& path, size_t end) {
    // The whole request is zeroed and only its header is filled in; the answer comes back in the
    // same buffer.
    std::vector<std::byte> request(size, std::byte{0});
    // The adapter LUID and id are copied from the path record at `end`. Callers pass 20 for the
    // name and colour requests and 0 for the source request.
    const DeviceInfoHeader header{type, size, value_at<uint32_t>(path, end), value_at<int32_t>(path, end + 4),
                                  value_at<uint32_t>(path, end + 8)};
    std::memcpy(request.data(), &header, sizeof header);
    if (get(request.data()) != 0) return std::nullopt;
    return request;
}

}  // namespace

std::vector<DisplayAnswers> read_displays() {
    std::vector<DisplayAnswers> displays;
    // Looked up on every call, not cached. If any one is missing, there are no displays.
    const auto sizes = find_function<BufferSizesFn>(L"user32.dll", "GetDisplayConfigBufferSizes");
    const auto query = find_function<QueryConfigFn>(L"user32.dll", "QueryDisplayConfig");
    const auto get = find_function<DeviceInfoFn>(L"user32.dll", "DisplayConfigGetDeviceInfo");
    if (!sizes || !query || !get) return displays;
    constexpr UINT32 only_active = 2;
    UINT32 path_count = 0, mode_count = 0;
    // Counts above 1024 paths or 4096 modes are refused before anything is allocated.
    if (sizes(only_active, &path_count, &mode_count) != 0 || path_count > 1024 || mode_count > 4096) return displays;
    // Paths are 72-byte records and modes 64-byte records, read by raw offsets.
    std::vector<std::byte> paths(size_t{path_count} * 72, std::byte{0});
    std::vector<std::byte> modes(size_t{mode_count} * 64, std::byte{0});
    UINT32 paths_used = path_count, modes_used = mode_count;
    if (query(only_active, &paths_used, paths.data(), &modes_used, modes.data(), nullptr) != 0) return displays;
    // Uses the counts the query reported, never more than were allocated.
    for (UINT32 i = 0; i < std::min(paths_used, path_count); ++i) {
        const std::vector<std::byte> path(paths.begin() + i * 72, paths.begin() + (i + 1) * 72);
        DisplayAnswers display;
        // The name is read as 64 UTF-16 units from offset 36 of the 420-byte answer.
        if (const auto name = device_info(get, 2, 420, path, 20)) {
            std::wstring text(64, L'\0');
            std::memcpy(text.data(), name->data() + 36, 128);
            display.name = wide_buffer_text(text.c_str(), 64);
        }
        // Without an answer, both HDR flags stay false.
        if (const auto color = device_info(get, 9, 32, path, 20)) {
            const uint32_t bits = value_at<uint32_t>(*color, 20);
            display.hdr_supported = bits & 1;
            display.hdr_on = bits & 2;
        }
        // The mode index sits at offset 12 of the path. An index outside the modes read drops the
        // display entirely, even when its name was read.
        const uint32_t mode_index = value_at<uint32_t>(path, 12);
        if (mode_index >= std::min(modes_used, mode_count)) continue;
        const std::vector<std::byte> mode(modes.begin() + mode_index * 64, modes.begin() + (mode_index + 1) * 64);
        // Only modes whose first word is 1 are used; any other value also drops the display.
        if (value_at<uint32_t>(mode, 0) != 1) continue;
        display.width = value_at<uint32_t>(mode, 16);
        display.height = value_at<uint32_t>(mode, 20);
        // The refresh rate comes from the path record, not the mode.
        display.refresh_numerator = value_at<uint32_t>(path, 48);
        display.refresh_denominator = value_at<uint32_t>(path, 52);
        // The source answer gives a device name, 32 units at offset 20, which is used to walk
        // EnumDisplaySettingsW's modes.
        if (const auto source = device_info(get, 1, 84, path, 0)) {
            std::wstring device(32, L'\0');
            std::memcpy(device.data(), source->data() + 20, 64);
            const std::wstring gdi_name = to_wide(wide_buffer_text(device.c_str(), 32));
            uint32_t best = 0;
            // Walks at most 2000 modes and keeps the highest frequency at the current width and
            // height. When none match, best stays 0, and 0 is still stored.
            for (DWORD n = 0; n < 2000; ++n) {
                DEVMODEW dm;
                std::memset(&dm, 0, sizeof dm);
                dm.dmSize = 220;
                if (!EnumDisplaySettingsW(gdi_name.c_str(), n, &dm)) break;
                if (dm.dmPelsWidth == display.width && dm.dmPelsHeight == display.height)
                    best = std::max<uint32_t>(best, dm.dmDisplayFrequency);
            }
            display.best_mode_hz = best;
        }
        displays.push_back(std::move(display));
    }
    return displays;
}

std::vector<BatteryAnswers> read_batteries() {
    std::vector<BatteryAnswers> batteries;
    const DeviceSet set(
        SetupDiGetClassDevsW(&battery_interface, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE));
    if (!set) return batteries;
    const auto paths = device_interface_paths(set.get(), battery_interface);
    // Tries at most the first four interfaces. One that cannot be opened or gives no tag still
    // uses up one of the four places.
    for (size_t i = 0; i < paths.size() && i < 4; ++i) {
        const UniqueHandle battery = open_device(paths[i].path, GENERIC_READ | GENERIC_WRITE);
        if (!battery) continue;
        const uint32_t wait = 0;
        // A zero wait is passed in. A missing or zero tag skips the device.
        const auto tag = control(battery.get(), battery_query_tag, &wait, sizeof wait, 4);
        if (!tag || tag->size() < 4 || value_at<uint32_t>(*tag, 0) == 0) continue;
        // The query is the tag, then the information level, then a zero word; level 0 gives the
        // 36-byte record.
        uint32_t query[3] = {value_at<uint32_t>(*tag, 0), 0, 0};
        const auto information = control(battery.get(), battery_query_information, query, sizeof query, 36);
        if (!information) continue;
        BatteryAnswers answer;
        answer.information = *information;
        query[1] = 4;  // BatteryDeviceName
        if (const auto name = control(battery.get(), battery_query_information, query, sizeof query, 256);
            name && name->size() >= 2) {
            // The name answer is read as UTF-16, so an odd trailing byte is dropped; the text is
            // trimmed.
            std::wstring text(name->size() / 2, L'\0');
            std::memcpy(text.data(), name->data(), text.size() * 2);
            answer.name = wide_buffer_text(text.c_str(), text.size());
        }
        batteries.push_back(std::move(answer));
    }
    return batteries;
}
