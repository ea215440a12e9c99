#pragma once
// Wait chains of not-responding programs: what a hung window's thread waits on, as Windows'
// wait chain traversal reports it, and the per-process hang records the collector keeps.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "sys/wct.h"

enum class WaitThreadState : uint8_t { Running = 0, Blocked = 1, PidOnly = 2, Other = 3 };

enum class WaitObjectKind : uint8_t {
    SendMessage = 0,
    CriticalSection = 1,
    Mutex = 2,
    Alpc = 3,
    Com = 4,
    ComActivation = 5,
    ThreadWait = 6,
    ProcessWait = 7,
    SocketIo = 8,
    SmbIo = 9,
    Other = 10,
};

struct WaitThreadNode {
    uint32_t pid = 0;
    uint32_t tid = 0;
    WaitThreadState state = WaitThreadState::Other;
    bool operator==(const WaitThreadNode&) const = default;
};

struct WaitObjectNode {
    std::string name;  // may be empty
    WaitObjectKind kind = WaitObjectKind::Other;
    bool operator==(const WaitObjectNode&) const = default;
};

using WaitNode = std::variant<WaitThreadNode, WaitObjectNode>;

// One read of a thread's wait chain.
struct WaitChainRead {
    std::vector<WaitNode> nodes;  // node 0 is the thread asked about; empty when unreadable
    bool is_cycle = false;        // Windows reported a cycle: a deadlock
    bool unreadable = false;      // the session could not be opened or the query failed
};

// The wait chain of a not-responding process; never changed once built, shared read-only.
struct WaitChain {
    std::vector<WaitNode> nodes;  // at most max_wait_nodes, in the order Windows gave them
    uint64_t hung_since = 0;      // file time at which the hang was first seen
    bool is_cycle = false;
    bool unreadable = false;
    bool hung_at_start = false;   // first seen hung in one of the collector's first two passes
};

// A process with a hung window, kept across passes so that its chain is not read every pass.
struct HangEntry {
    uint32_t tid = 0;       // the hung window's thread whose chain was read
    double read_at = 0;     // monotonic seconds of that read
    std::shared_ptr<const WaitChain> chain;
};

using HangMap = std::unordered_map<uint32_t, HangEntry>;  // by pid

// A process's first hung program window in one window walk, with the thread that made it.
struct HungThread {
    uint32_t pid = 0;
    uint32_t tid = 0;
    uintptr_t hwnd = 0;
    bool operator==(const HungThread&) const = default;
};

// Windows' ObjectStatus and ObjectType of a node, mapped to ours.
WaitThreadState wait_thread_state(uint32_t object_status);
WaitObjectKind wait_object_kind(uint32_t object_type);

// The nodes of a successful query: the first min(count, 16) records of `bytes` (shorter when
// `bytes` holds fewer whole records).
std::vector<WaitNode> parse_wait_nodes(std::span<const unsigned char> bytes, uint32_t count);

// Reads the wait chain of a thread (following other processes, COM calls, critical sections
// and network I/O).
WaitChainRead read_wait_chain(uint32_t tid);

// Whether the chain of `tid` must be read now, given the process's entry (null when none).
// The same thread is read again only once 3 seconds have passed on the monotonic clock.
bool chain_read_due(const HangEntry* entry, uint32_t tid, double now);

// Brings `hang_map` in line with this pass's hung threads: entries of processes no longer hung
// are dropped; a new or changed hang, or one whose chain is 3 seconds old, gets its chain read
// with `read`. `pass` is the collector's pass number (the first is 1); `now` is monotonic
// seconds and `now_file_time` the current file time, used for a hang first seen now.
void update_wait_chains(HangMap& hang_map, const std::vector<HungThread>& hung, uint64_t pass, double now,
                        uint64_t now_file_time, const std::function<WaitChainRead(uint32_t tid)>& read);

// Words of the console dump.
const char* wait_thread_state_word(WaitThreadState state);
const char* wait_object_kind_word(WaitObjectKind kind);

// The chain's nodes as the console dump writes them:
// [Thread { pid: 4, tid: 8, state: Blocked }, Object { kind: Mutex, name: "m" }]
std::string wait_chain_text(const WaitChain& chain);
