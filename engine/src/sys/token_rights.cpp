#include "sys/token_rights.h"

Result<TokenRights> unelevated_rights(const TokenRights& own, ElevationType type,
                                      const Result<TokenRights>& linked) {
    if (type != ElevationType::Full) return own;
    return linked;
}

Reach user_reach(const Result<TokenRights>& own, const Result<TokenRights>& target) {
    if (!own) return {UserReach::OwnUnknown, own.error().code};
    if (!target) return {UserReach::Unreadable, target.error().code};
    if (target->user != own->user) return {UserReach::OtherAccount};
    if (target->elevated && !own->elevated) return {UserReach::Elevated};
    if (target->integrity > own->integrity) return {UserReach::AboveIntegrity};
    return {};
}

Reach reach_of(const ProcessId& id) { return user_reach(user_own_rights(), process_token_rights(id)); }
