#include "sys/wct.h"

#include <cstring>

#include "sys/win.h"

#include <wct.h>

static_assert(sizeof(WAITCHAIN_NODE_INFO) == wait_node_bytes);
static_assert(offsetof(WAITCHAIN_NODE_INFO, LockObject.ObjectName) == 8);
static_assert(offsetof(WAITCHAIN_NODE_INFO, ThreadObject.ThreadId) == 12);

namespace {

// The traversal functions live in advapi32; Wine exports stubs, older systems may lack them.
struct WctFunctions {
    decltype(&OpenThreadWaitChainSession) open = nullptr;
    decltype(&CloseThreadWaitChainSession) close = nullptr;
    decltype(&GetThreadWaitChain) get = nullptr;
    decltype(&RegisterWaitChainCOMCallback) register_com = nullptr;
};

const WctFunctions& wct() {
    static const WctFunctions f{
        find_function<decltype(&OpenThreadWaitChainSession)>(L"advapi32.dll", "OpenThreadWaitChainSession"),
        find_function<decltype(&CloseThreadWaitChainSession)>(L"advapi32.dll", "CloseThreadWaitChainSession"),
        find_function<decltype(&GetThreadWaitChain)>(L"advapi32.dll", "GetThreadWaitChain"),
        find_function<decltype(&RegisterWaitChainCOMCallback)>(L"advapi32.dll", "RegisterWaitChainCOMCallback"),
    };
    return f;
}

// WCT_OUT_OF_PROC_FLAG | WCT_OUT_OF_PROC_COM_FLAG | WCT_OUT_OF_PROC_CS_FLAG | WCT_NETWORK_IO_FLAG
constexpr DWORD wct_follow_all = 0xF;

}  // namespace

void register_wait_chain_com() {
    // A function-local static runs its initialiser once, even with several threads asking.
    static const bool registered = [] {
        const auto register_com = wct().register_com;
        if (!register_com) return false;
        // find_function never frees ole32, which must stay loaded: Windows holds the callbacks.
        const auto call_state = find_function<PCOGETCALLSTATE>(L"ole32.dll", "CoGetCallState");
        const auto activation_state = find_function<PCOGETACTIVATIONSTATE>(L"ole32.dll", "CoGetActivationState");
        if (!call_state || !activation_state) return false;
        register_com(call_state, activation_state);
        return true;
    }();
    (void)registered;
}

WaitChainQuery query_wait_chain(uint32_t tid) {
    WaitChainQuery query;
    register_wait_chain_com();
    const WctFunctions& f = wct();
    if (!f.open || !f.close || !f.get) return query;

    HWCT session = f.open(0, nullptr);  // synchronous
    if (!session) return query;
    WAITCHAIN_NODE_INFO nodes[max_wait_nodes];
    std::memset(nodes, 0, sizeof nodes);
    DWORD count = max_wait_nodes;
    BOOL cycle = FALSE;
    const BOOL ok = f.get(session, 0, wct_follow_all, tid, &count, nodes, &cycle);
    f.close(session);
    if (!ok) return query;

    query.ok = true;
    query.is_cycle = cycle != FALSE;
    query.count = count;
    query.nodes.resize(sizeof nodes);
    std::memcpy(query.nodes.data(), nodes, sizeof nodes);
    return query;
}
