// The Linux stand-in: DRM cards as adapters. A card's engines are the drm-engine-<name> keys its
// clients report in /proc/<pid>/fdinfo, in name order; a process's running time on an engine is
// the sum over its DRM clients of that card (each client id once), and its VRAM and GTT memory
// stand for the dedicated (segment 0) and aperture (segment 1) segments.
#include "sys/gpu.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>

#include "base/text.h"
#include "sys/process_facts.h"
#include "sys/procfs.h"

namespace {

// A card the last enumeration kept, by card number (the LUID's low part).
struct DrmCard {
    // Taken from the cardN entry under /sys/class/drm; the adapter's LUID is {number, 0}, and
    // card_of matches a LUID only when its high part is 0.
    uint32_t number = 0;
    // The file name of the card's device link target; each client's fdinfo pdev is compared with
    // it to tie the client to this card.
    std::string pdev;
    // The file name of the device/driver link target, or empty when that link cannot be read;
    // read_gpu_adapter_info reports it as the adapter name.
    std::string driver;
    // Unique and sorted because they are copied out of a std::set; a node number is an index into
    // this vector, both in read_gpu_adapter_info and in query_gpu_process_node_time.
    std::vector<std::string> engines;  // in name order
};

// The cards are found when a collector is made and read by every later query.
struct CardTable {
    // Guards cards: read_gpu_adapters replaces the whole vector, and card_of reads it under this
    // lock.
    std::mutex lock;
    std::vector<DrmCard> cards;
};
// A function-local static, so the table is built on first use and shared by every caller.
CardTable& card_table() {
    static CardTable table;
    return table;
}

// Returns a copy, so the caller can go on using the card after the lock is released; a LUID with a
// nonzero high part never matches.
std::optional<DrmCard> card_of(GpuLuid luid) {
    CardTable& table = card_table();
    const std::lock_guard guard(table.lock);
    for (const DrmCard& card : table.cards) {
        if (card.number == luid.low && luid.high == 0) return card;
    }
    return std::nullopt;
}

class LinuxGpuProcess final : public GpuProcess {
public:
    // Takes ownership of the open /proc folder for as long as the process object lives.
    explicit LinuxGpuProcess(ProcessHandle folder) : folder_(std::move(folder)) {}
    // The folder's native handle used as a descriptor; card_clients casts every GpuProcess on this
    // platform to this class to reach it.
    int fd() const { return static_cast<int>(folder_.native()); }

private:
    ProcessHandle folder_;  // the process's /proc folder
};

// The DRM clients among a process's open files, each client id once.
std::vector<DrmClient> drm_clients(int proc_folder) {
    std::vector<DrmClient> clients;
    // Keyed by (pdev, client id), so a client reached through several descriptors counts once,
    // while equal ids on two different cards both count.
    std::set<std::pair<std::string, uint64_t>> seen;
    // Opened relative to the folder that is already open rather than from a path rebuilt from the
    // pid; failure yields no clients.
    const int fd_folder = openat(proc_folder, "fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_folder < 0) return clients;
    // On success the DIR owns fd_folder and closedir closes it; on failure the descriptor is still
    // ours and must be closed here.
    DIR* dir = fdopendir(fd_folder);
    if (!dir) {
        close(fd_folder);
        return clients;
    }
    while (const dirent* e = readdir(dir)) {
        // Skips "." and "..".
        if (e->d_name[0] == '.') continue;
        char target[256];
        // The target is not NUL-terminated, so the view below is bounded by length; a target
        // longer than 255 bytes is cut short.
        const ssize_t length = readlinkat(fd_folder, e->d_name, target, sizeof target - 1);
        // Keeps only links whose target begins with /dev/dri/: "/dev/dri/renderD128" passes,
        // "/dev/null" is skipped.
        if (length <= 0 || std::string_view(target, static_cast<size_t>(length)).find("/dev/dri/") != 0) continue;
        const auto text = read_proc_file(proc_folder, (std::string("fdinfo/") + e->d_name).c_str());
        auto client = text ? parse_drm_fdinfo(*text) : std::nullopt;
        // emplace reports false for a (pdev, id) pair seen before, so the first descriptor's
        // reading of a client wins.
        if (client && seen.emplace(client->pdev, client->client_id).second) clients.push_back(std::move(*client));
    }
    closedir(dir);
    return clients;
}

// The last component of a link's target, for example "../../0000:01:00.0" gives "0000:01:00.0";
// any error gives an empty string.
std::string link_name(const std::filesystem::path& link) {
    std::error_code error;
    const auto target = std::filesystem::read_symlink(link, error);
    return error ? std::string() : target.filename().string();
}

// Works in two passes: it lists the card entries in sysfs, then scans every process's descriptors
// to learn engine names. A card that no readable process has open, or whose device link gave no
// pdev, is dropped.
std::vector<DrmCard> find_cards() {
    std::vector<DrmCard> cards;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/sys/class/drm", error)) {
        const std::string name = entry.path().filename().string();
        // Connector entries ("card0-HDMI-A-1") are not cards.
        const auto number = name.starts_with("card") ? parse_whole_number<uint32_t>(name.substr(4)) : std::nullopt;
        if (!number || name[4] == '+' || !std::filesystem::exists(entry.path() / "device", error)) continue;
        const std::filesystem::path device = entry.path() / "device";
        // The engine list is filled in after the /proc scan.
        cards.push_back({*number, link_name(device), link_name(device / "driver"), {}});
    }
    // With no cards there is nothing to match, so the scan of every process is skipped.
    if (cards.empty()) return cards;

    // The engine names the cards' clients report.
    std::map<std::string, std::set<std::string>> engines_by_pdev;
    for (const auto& process : std::filesystem::directory_iterator("/proc", error)) {
        // Only numeric entries of /proc are processes.
        if (!parse_whole_number<uint32_t>(process.path().filename().string())) continue;
        // A process whose folder cannot be opened is skipped, so engines used only by that process
        // are never learned.
        const int folder = open(process.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0) continue;
        for (const DrmClient& client : drm_clients(folder)) {
            // Only the engine names are kept here; the times are read again by each query.
            for (const auto& [engine, ns] : client.engine_ns) engines_by_pdev[client.pdev].insert(engine);
        }
        close(folder);
    }
    // Removes cards with an empty pdev and cards that no scanned client reported, and gives each
    // card that is kept its sorted engine names.
    std::erase_if(cards, [&](DrmCard& card) {
        const auto found = engines_by_pdev.find(card.pdev);
        if (card.pdev.empty() || found == engines_by_pdev.end()) return true;
        card.engines.assign(found->second.begin(), found->second.end());
        return false;
    });
    // Directory order is unspecified, so the cards are sorted by card number.
    std::sort(cards.begin(), cards.end(), [](const DrmCard& a, const DrmCard& b) { return a.number < b.number; });
    return cards;
}

// The clients of one card in a process.
std::vector<DrmClient> card_clients(const GpuProcess& process, const DrmCard& card) {
    // Every call rescans the process's descriptors, then keeps only the clients whose pdev is this
    // card's.
    std::vector<DrmClient> clients = drm_clients(static_cast<const LinuxGpuProcess&>(process).fd());
    std::erase_if(clients, [&](const DrmClient& c) { return c.pdev != card.pdev; });
    return clients;
}

}  // namespace

// No graphics-kernel handles here.
std::vector<KmtAdapter> enum_gpu_adapters() { return {}; }
bool query_gpu_adapter_info(uint32_t, uint32_t, std::span<std::byte>) { return false; }
void close_gpu_adapter(uint32_t) {}
// DRM has no such statistics records: nothing answers.
std::optional<std::array<std::byte, 776>> query_gpu_statistics(uint32_t, GpuLuid, uint32_t) { return std::nullopt; }

// Enumerates afresh on each call and reports two segments and one node per engine. The shared
// table is replaced only after the readings are built, so later queries see this enumeration, and
// a card that has disappeared then gives no answer.
std::vector<GpuAdapterReading> read_gpu_adapters() {
    std::vector<DrmCard> cards = find_cards();
    std::vector<GpuAdapterReading> readings;
    for (const DrmCard& card : cards) {
        readings.push_back({{card.number, 0}, std::nullopt,
                            GpuAdapterStatistics{2, static_cast<uint32_t>(card.engines.size())}});
    }
    CardTable& table = card_table();
    const std::lock_guard guard(table.lock);
    table.cards = std::move(cards);
    return readings;
}

// The node list always holds node_count entries: a card with 3 engines asked for 5 nodes gets
// three engine names, then two empty entries.
GpuAdapterInfo read_gpu_adapter_info(GpuLuid adapter, uint32_t node_count) {
    GpuAdapterInfo info;
    const auto card = card_of(adapter);
    if (!card) return info;
    info.opened = true;
    info.adapter_name = card->driver;
    for (uint32_t node = 0; node < node_count; ++node) {
        if (node < card->engines.size()) {
            info.nodes.push_back(GpuNodeMetadata{card->engines[node], 0});
        } else {
            info.nodes.push_back(std::nullopt);
        }
    }
    return info;
}

std::optional<GpuAdapterStatistics> query_gpu_adapter_statistics(GpuLuid adapter) {
    const auto card = card_of(adapter);
    if (!card) return std::nullopt;
    return GpuAdapterStatistics{2, static_cast<uint32_t>(card->engines.size())};
}

// Returns the segment number itself (0 for VRAM, 1 for GTT); a segment above 1 or an unknown card
// gives none.
std::optional<uint32_t> query_gpu_segment_aperture(GpuLuid adapter, uint32_t segment) {
    if (!card_of(adapter) || segment > 1) return std::nullopt;
    return segment;  // segment 1, the GTT, is system memory the card reaches through its aperture
}

GpuProcessOpen open_process_for_gpu(uint32_t pid, uint64_t start_time) {
    GpuProcessOpen opened;
    ProcessHandle folder = open_process_for_query(pid);
    // A start time that differs means the pid now belongs to another process, which is reported as
    // ESRCH.
    if (!folder || process_start_time(folder) != start_time) {
        opened.error = ESRCH;
        return opened;
    }
    // Probes whether fdinfo can be opened, so a permission problem shows up at open time; EACCES
    // becomes gpu_access_denied and any other errno is passed on unchanged.
    const int fdinfo = openat(static_cast<int>(folder.native()), "fdinfo", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fdinfo < 0) {
        opened.error = errno == EACCES ? gpu_access_denied : static_cast<uint32_t>(errno);
        return opened;
    }
    close(fdinfo);
    opened.process = std::make_unique<LinuxGpuProcess>(std::move(folder));
    return opened;
}

// No clients on the card gives none rather than zero. Otherwise the nanoseconds of every client on
// this engine are summed, with a client lacking the engine adding 0, and the total is returned in
// 100 ns units: 2,500,000 ns gives 25,000.
std::optional<int64_t> query_gpu_process_node_time(const GpuProcess& process, GpuLuid adapter, uint32_t node) {
    const auto card = card_of(adapter);
    if (!card || node >= card->engines.size()) return std::nullopt;
    const std::vector<DrmClient> clients = card_clients(process, *card);
    if (clients.empty()) return std::nullopt;
    uint64_t ns = 0;
    for (const DrmClient& client : clients) {
        if (const auto found = client.engine_ns.find(card->engines[node]); found != client.engine_ns.end()) {
            ns += found->second;
        }
    }
    return static_cast<int64_t>(ns / 100);
}

// Segment 0 sums the clients' VRAM and segment 1 their GTT: two clients holding 64 MiB and 32 MiB
// of VRAM give 96 MiB for segment 0.
std::optional<uint64_t> query_gpu_process_segment_bytes(const GpuProcess& process, GpuLuid adapter,
                                                        uint32_t segment) {
    const auto card = card_of(adapter);
    if (!card || segment > 1) return std::nullopt;
    const std::vector<DrmClient> clients = card_clients(process, *card);
    if (clients.empty()) return std::nullopt;
    uint64_t bytes = 0;
    for (const DrmClient& client : clients) bytes += segment == 0 ? client.vram_bytes : client.gtt_bytes;
    return bytes;
}
