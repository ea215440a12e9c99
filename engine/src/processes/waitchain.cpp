/*
 * Turns wait chain traversal output into WaitNode lists, keeps the per-process hang records
 * current, and formats a chain as console text. read_wait_chain runs the query and hands the raw
 * records to parse_wait_nodes, which decodes each fixed-size record into a thread node or a named
 * object node. update_wait_chains prunes and refreshes a HangMap each collector pass. It calls the
 * injected reader only when chain_read_due allows it, and wait_chain_text renders a stored chain.
 */
#include "processes/waitchain.h"

#include <algorithm>

#include <fmt/format.h>

#include "base/wide.h"
#include "sys/wct.h"

WaitThreadState wait_thread_state(uint32_t object_status) {
    switch (object_status) {
        case 2: return WaitThreadState::Running;   // WctStatusRunning
        case 3: return WaitThreadState::Blocked;   // WctStatusBlocked
        case 4:                                    // WctStatusPidOnly
        case 5: return WaitThreadState::PidOnly;   // WctStatusPidOnlyRpcss
        default: return WaitThreadState::Other;
    }
}

// parse_wait_nodes decodes thread records separately, so type 8 never reaches this mapping from
// there; any unlisted value becomes Other.
WaitObjectKind wait_object_kind(uint32_t object_type) {
    switch (object_type) {
        case 1: return WaitObjectKind::CriticalSection;
        case 2: return WaitObjectKind::SendMessage;
        case 3: return WaitObjectKind::Mutex;
        case 4: return WaitObjectKind::Alpc;
        case 5: return WaitObjectKind::Com;
        case 6: return WaitObjectKind::ThreadWait;
        case 7: return WaitObjectKind::ProcessWait;
        case 9: return WaitObjectKind::ComActivation;
        case 11: return WaitObjectKind::SocketIo;
        case 12: return WaitObjectKind::SmbIo;
        default: return WaitObjectKind::Other;  // 10 is WctUnknownType
    }
}

namespace {

// Record layout as read here: bytes 0 to 3 hold the type and 4 to 7 the status. A thread record
// then has pid and tid at 8 and 12; an object record has a name of up to name_units UTF-16 units
// starting at name_offset.
constexpr uint32_t thread_type = 8;  // WctThreadType
constexpr size_t name_offset = 8;
constexpr size_t name_units = 128;

// Builds a little-endian 32-bit value byte by byte, so the result depends neither on the host's
// byte order nor on the record's alignment.
uint32_t read_u32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// Reads UTF-16LE units up to the first zero unit. A name that fills all name_units units with no
// terminator is taken whole at that length.
std::string read_name(const unsigned char* p) {
    std::u16string name;
    for (size_t i = 0; i < name_units; ++i) {
        const auto unit = static_cast<char16_t>(p[2 * i] | p[2 * i + 1] << 8);
        if (unit == 0) break;
        name += unit;
    }
    return utf16_to_utf8(name);
}

}  // namespace

std::vector<WaitNode> parse_wait_nodes(std::span<const unsigned char> bytes, uint32_t count) {
    // Stops at the smallest of the reported count, the max_wait_nodes cap and the number of whole
    // records in the buffer, so a trailing partial record is ignored; e.g. count 5 with a buffer
    // of 3.5 records parses 3.
    const size_t n = std::min<size_t>({count, max_wait_nodes, bytes.size() / wait_node_bytes});
    std::vector<WaitNode> nodes;
    nodes.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const unsigned char* record = bytes.data() + i * wait_node_bytes;
        const uint32_t type = read_u32(record);
        const uint32_t status = read_u32(record + 4);
        if (type == thread_type) {
            nodes.emplace_back(WaitThreadNode{read_u32(record + 8), read_u32(record + 12), wait_thread_state(status)});
        } else {
            nodes.emplace_back(WaitObjectNode{read_name(record + name_offset), wait_object_kind(type)});
        }
    }
    return nodes;
}

WaitChainRead read_wait_chain(uint32_t tid) {
    const WaitChainQuery query = query_wait_chain(tid);
    WaitChainRead read;
    if (!query.ok) {
        read.unreadable = true;
        return read;
    }
    read.nodes = parse_wait_nodes(query.nodes, query.count);
    read.is_cycle = query.is_cycle;
    return read;
}

// A missing entry, or a different hung thread for the process, forces a read at once. Example: an
// entry for tid 7 read at 10.0 is not due at now 12.9 (age 2.9), but is due at 13.0.
bool chain_read_due(const HangEntry* entry, uint32_t tid, double now) {
    if (!entry || entry->tid != tid) return true;
    return now - entry->read_at >= 3.0;  // a clock that reads earlier gives a negative age: keep
}

void update_wait_chains(HangMap& hang_map, const std::vector<HungThread>& hung, uint64_t pass, double now,
                        uint64_t now_file_time, const std::function<WaitChainRead(uint32_t tid)>& read) {
    // Entries are dropped first, so a process missing from this pass's hung list loses its chain
    // even when no read follows.
    std::erase_if(hang_map, [&](const auto& item) {
        return std::none_of(hung.begin(), hung.end(), [&](const HungThread& h) { return h.pid == item.first; });
    });

    for (const HungThread& h : hung) {
        const auto found = hang_map.find(h.pid);
        const HangEntry* entry = found == hang_map.end() ? nullptr : &found->second;
        if (!chain_read_due(entry, h.tid, now)) continue;

        // A fresh WaitChain is built on every read rather than editing the old one, because chains
        // are shared read-only and anyone holding the previous pointer keeps what they had.
        auto chain = std::make_shared<WaitChain>();
        // hung_since and hung_at_start are carried over whenever the process already had a chain,
        // even if its hung thread changed, so the hang's start survives re-reads.
        if (entry && entry->chain) {
            chain->hung_since = entry->chain->hung_since;
            chain->hung_at_start = entry->chain->hung_at_start;
        } else {
            chain->hung_since = now_file_time;
            chain->hung_at_start = pass < 3;
        }
        WaitChainRead r = read(h.tid);
        chain->nodes = std::move(r.nodes);
        chain->is_cycle = r.is_cycle;
        chain->unreadable = r.unreadable;
        // read_at is set even when the read came back unreadable, so a failing query is retried
        // only after the 3-second wait.
        hang_map[h.pid] = HangEntry{h.tid, now, std::move(chain)};
    }
}

const char* wait_thread_state_word(WaitThreadState state) {
    switch (state) {
        case WaitThreadState::Running: return "Running";
        case WaitThreadState::Blocked: return "Blocked";
        case WaitThreadState::PidOnly: return "PidOnly";
        case WaitThreadState::Other: break;
    }
    return "Other";
}

const char* wait_object_kind_word(WaitObjectKind kind) {
    switch (kind) {
        case WaitObjectKind::SendMessage: return "Message";
        case WaitObjectKind::CriticalSection: return "Section";
        case WaitObjectKind::Mutex: return "Mutex";
        case WaitObjectKind::Alpc: return "Request";
        case WaitObjectKind::Com: return "Com";
        case WaitObjectKind::ComActivation: return "ComStart";
        case WaitObjectKind::ThreadWait: return "ThreadEnd";
        case WaitObjectKind::ProcessWait: return "ProcessEnd";
        case WaitObjectKind::SocketIo: return "Network";
        case WaitObjectKind::SmbIo: return "NetworkDrive";
        case WaitObjectKind::Other: break;
    }
    return "Other";
}

namespace {

// Object names come from other programs: control characters would break the console line.
std::string printable(std::string_view name) {
    std::string out(name);
    for (char& c : out) {
        // Only single bytes below 0x20 and DEL are replaced. Bytes from 0x80 up, which make up
        // multibyte UTF-8 sequences, pass through, so non-ASCII names survive.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    }
    return out;
}

}  // namespace

std::string wait_chain_text(const WaitChain& chain) {
    std::string text = "[";
    for (size_t i = 0; i < chain.nodes.size(); ++i) {
        if (i > 0) text += ", ";
        if (const auto* t = std::get_if<WaitThreadNode>(&chain.nodes[i])) {
            text += fmt::format("Thread {{ pid: {}, tid: {}, state: {} }}", t->pid, t->tid,
                                wait_thread_state_word(t->state));
        } else {
            const auto& o = std::get<WaitObjectNode>(chain.nodes[i]);
            text += fmt::format("Object {{ kind: {}, name: \"{}\" }}", wait_object_kind_word(o.kind),
                                printable(o.name));
        }
    }
    text += "]";
    return text;
}
