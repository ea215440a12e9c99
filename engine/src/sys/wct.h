#pragma once
// Windows' wait chain traversal: which objects and threads a thread waits on.

#include <cstddef>
#include <cstdint>
#include <vector>

// Windows stops a chain at this many nodes.
constexpr uint32_t max_wait_nodes = 16;

// Size of one WAITCHAIN_NODE_INFO record.
constexpr size_t wait_node_bytes = 280;

// One GetThreadWaitChain query, as Windows answered it.
struct WaitChainQuery {
    bool ok = false;                   // the session opened and the query succeeded
    bool is_cycle = false;
    uint32_t count = 0;                // node count that Windows returned
    std::vector<unsigned char> nodes;  // the WAITCHAIN_NODE_INFO records, 16 of them
};

// Queries the wait chain of a thread, following other processes, COM calls, critical
// sections and network I/O. Not ok when the functions are missing (Wine's are stubs), the
// session cannot be opened or the query fails.
WaitChainQuery query_wait_chain(uint32_t tid);

// Lets wait chains follow COM calls. Runs once per process whoever calls it; does nothing
// when ole32's call-state functions are missing.
void register_wait_chain_com();
