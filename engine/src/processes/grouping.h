#pragma once
// Grouping one snapshot's processes into the app lines of the process list.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cards/cards.h"
#include "processes/processes.h"
#include "processes/waitchain.h"

// The first sort key of the lines.
enum class AppKind : uint8_t {
    Apps = 0,        // at least one member has a program window
    Background = 1,  // no windows; the lead's file is outside the Windows folder or unknown
    Windows = 2,     // the two Windows lines, and windowless programs in the Windows folder
};

// What a process is to Windows: one of its own parts, a service host, or anything else.
enum class WindowsRole : uint8_t { Part = 0, ServiceHost = 1, Other = 2 };

// One member process of an app line.
struct ProcessInfo {
    std::string name;    // the member's own display name
    std::string detail;  // one sentence on the member
    std::vector<std::string> window_titles;
    std::vector<std::string> services;
    bool gpu_known = false;
    float gpu_share = 0;
    std::shared_ptr<const ProcessFacts> facts;
    uint64_t start_time = 0;  // file time
    uint64_t private_bytes = 0;
    bool memory_known = true;  // false where the system gave no figure for private_bytes
    double io_bytes_per_sec = 0;
    double write_bytes_per_sec = 0;
    std::shared_ptr<const WaitChain> wait_chain;
    uint32_t pid = 0;
    uint32_t parent_pid = 0;
    float cpu_share = 0;
    uint32_t threads = 0;
    uint32_t handles = 0;
    uint32_t session_id = 0;
    // Whether it counts as paused; where its state could not be read (suspended_known false),
    // as the action log says (take_logged_pauses).
    bool suspended = false;
    bool suspended_known = true;
    PriorityClass priority_class = PriorityClass::Normal;
};

// One line of the grouped process list.
struct AppGroup {
    // "::windows", "::services", "card:<card name>", the lead's path or file name (lower
    // case), with "#session<id>" appended for another session's line.
    std::string key;
    std::string name;
    std::string description;
    std::vector<ProcessInfo> members;  // at least one
    std::optional<std::string> subtitle;
    std::optional<std::string> image_path;
    std::optional<float> gpu_share;
    std::shared_ptr<const ProcessFacts> facts;  // the lead's; null for the two Windows lines
    uint64_t start_time = 0;
    uint64_t private_bytes = 0;
    bool memory_known = true;  // some member's private_bytes was read
    double io_bytes_per_sec = 0;
    uint32_t lead_pid = 0;
    float cpu_share = 0;
    AppKind kind = AppKind::Background;
};

// The private memory a line or a process shows: none where the system gave no figure (Wine and
// some Windows processes give a working set without a private part).
std::optional<uint64_t> shown_memory(const AppGroup& line);
std::optional<uint64_t> shown_memory(const ProcessInfo& process);

// A shown memory figure as format_bytes writes it, "Not known" for none.
std::string memory_text(std::optional<uint64_t> bytes);

// The Windows folder as the prefix that paths inside it start with: trailing separators
// removed, one backslash added: "C:\Windows\".
std::string windows_prefix(std::string_view windows_dir);

// "svchost.exe" is a ServiceHost and the names of Windows' own parts ("System", "csrss.exe",
// ...) are a Part, both only when the file has no known path or lies in the Windows folder.
WindowsRole windows_role(const ProcessSample& sample, std::string_view windows_prefix);

// The sample's cached facts, or new ones made from its own fields when it has none.
std::shared_ptr<const ProcessFacts> share_process_facts(const ProcessSample& sample);

// Groups one pass's samples into app lines, ordered for the process list: a program with the
// processes it started, the Windows parts, the service hosts, and (when `own_found`) another
// session's processes apart from ours. Names and descriptions come from the cards and the
// samples' facts. An empty `windows_dir` is a system without Windows (Linux): it has no Windows
// lines, whatever its processes are named.
std::vector<AppGroup> group_apps(const std::vector<ProcessSample>& samples, const CardLibrary& cards,
                                 std::string_view windows_dir, bool own_found, uint32_t own_session);
