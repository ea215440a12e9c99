#include "processes/hang.h"

#include <fmt/format.h>

#include <variant>

#include "processes/row_order.h"

namespace {

struct Found {
    const AppGroup* line = nullptr;
    const ProcessInfo* member = nullptr;
};

// The first member with that pid, lines in order and each line's members in order.
Found find_member(const std::vector<AppGroup>& lines, uint32_t pid) {
    for (const AppGroup& line : lines) {
        for (const ProcessInfo& m : line.members) {
            if (m.pid == pid) return {&line, &m};
        }
    }
    return {};
}

bool is_own(uint32_t pid, uint32_t own) { return pid == own || pid == 0; }

std::string waiting_sentence(WaitObjectKind via, std::string_view name) {
    switch (via) {
        case WaitObjectKind::SendMessage:
            return fmt::format("It is not responding because it is waiting for {} to answer it.", name);
        case WaitObjectKind::CriticalSection:
        case WaitObjectKind::Mutex:
            return fmt::format("It is not responding because it is waiting for something {} holds.", name);
        case WaitObjectKind::Alpc:
        case WaitObjectKind::Com:
        case WaitObjectKind::ComActivation:
            return fmt::format("It is not responding because it is waiting for {} to finish a request.", name);
        case WaitObjectKind::ProcessWait:
            return fmt::format("It is not responding because it is waiting for {} to finish.", name);
        case WaitObjectKind::ThreadWait:
        case WaitObjectKind::SocketIo:
        case WaitObjectKind::SmbIo:
        case WaitObjectKind::Other: break;
    }
    return fmt::format("It is not responding because it is waiting for {}.", name);
}

std::string duration_phrase(uint64_t hung_since, uint64_t now) {
    const uint64_t s = now > hung_since ? (now - hung_since) / 10'000'000 : 0;
    const uint64_t t = s + 5;
    if (s < 55) return fmt::format("for {} seconds", t);
    if (s < 115) return "for a minute";
    if (s < 3595) return fmt::format("for {} minutes", t / 60);
    if (s < 7195) return "for an hour";
    return fmt::format("for {} hours", t / 3600);
}

}  // namespace

HangKind hang_kind(const WaitChain& chain) {
    if (chain.nodes.empty()) return {};
    const auto* first = std::get_if<WaitThreadNode>(&chain.nodes[0]);
    if (!first) return {};
    const uint32_t own = first->pid;

    if (chain.is_cycle) {
        for (size_t i = 1; i < chain.nodes.size(); ++i) {
            const auto* t = std::get_if<WaitThreadNode>(&chain.nodes[i]);
            if (t && !is_own(t->pid, own)) return {HangKind::Deadlock, t->pid, WaitObjectKind::Other, true};
        }
        return {HangKind::Deadlock, 0, WaitObjectKind::Other, false};
    }

    switch (first->state) {
        case WaitThreadState::PidOnly:
        case WaitThreadState::Other: return {};
        case WaitThreadState::Running: return {HangKind::Busy};
        case WaitThreadState::Blocked: break;
    }
    if (chain.nodes.size() == 1) return {HangKind::BlockedUnnamed};

    WaitObjectKind via = WaitObjectKind::Other;
    for (size_t i = 1; i < chain.nodes.size(); ++i) {
        if (const auto* object = std::get_if<WaitObjectNode>(&chain.nodes[i])) {
            via = object->kind;
            continue;
        }
        const auto& thread = std::get<WaitThreadNode>(chain.nodes[i]);
        if (!is_own(thread.pid, own)) return {HangKind::WaitingOnProcess, thread.pid, via, false};
        if (thread.state == WaitThreadState::Running) return {HangKind::WaitingOnOwnThread};
    }
    if (via == WaitObjectKind::SocketIo) return {HangKind::Network};
    if (via == WaitObjectKind::SmbIo) return {HangKind::NetworkDrive};
    return {HangKind::BlockedUnnamed};
}

std::string hang_note(HangKind::Kind kind, bool found, std::string_view name) {
    switch (kind) {
        case HangKind::Busy:
        case HangKind::WaitingOnOwnThread: return "Not responding. Busy with its own work.";
        case HangKind::WaitingOnProcess: return fmt::format("Not responding. Waiting for {}.", name);
        case HangKind::Deadlock:
            return found ? fmt::format("Not responding. Stuck with {}.", name)
                         : "Not responding. Stuck waiting on itself.";
        case HangKind::Network: return "Not responding. Waiting on the network.";
        case HangKind::NetworkDrive: return "Not responding. Waiting on a network drive.";
        case HangKind::BlockedUnnamed:
        case HangKind::Unknown: break;
    }
    return "Not responding.";
}

std::string hang_explanation(const std::vector<AppGroup>& lines, std::string_view line_key, const WaitChain& chain,
                             bool elevated, uint64_t now) {
    const HangKind hang = hang_kind(chain);
    std::string name;
    bool other_hung = false;
    if (hang.kind == HangKind::WaitingOnProcess || (hang.kind == HangKind::Deadlock && hang.found)) {
        name = process_name_by_pid(lines, hang.pid, line_key);
        const Found other = find_member(lines, hang.pid);
        other_hung = other.member && other.member->wait_chain;
    }

    std::string first;
    switch (hang.kind) {
        case HangKind::Busy:
            first = "It is not responding because it is busy with its own work. It is not waiting on anything else, "
                    "so it may come back by itself.";
            break;
        case HangKind::WaitingOnProcess: {
            const std::string waiting = waiting_sentence(hang.via, name);
            first = other_hung
                        ? fmt::format("{} {} is not responding either, so ending {} may free it.", waiting, name, name)
                        : fmt::format("{} It should come back once {} is done.", waiting, name);
            break;
        }
        case HangKind::WaitingOnOwnThread:
            first = "It is not responding because one part of it is waiting for another part that is still "
                    "working. It may come back by itself.";
            break;
        case HangKind::Deadlock:
            first = hang.found ? fmt::format("It is not responding because it and {} are waiting for each other. "
                                             "Neither will come back by itself.",
                                             name)
                               : "It is not responding because two of its parts are waiting for each other. It "
                                 "will not come back by itself.";
            break;
        case HangKind::Network:
            first = "It is not responding because it is waiting on the network. It may come back when the network "
                    "answers.";
            break;
        case HangKind::NetworkDrive:
            first = "It is not responding because it is waiting on a network drive. It may come back when the "
                    "drive answers.";
            break;
        case HangKind::BlockedUnnamed:
            first = "It is not responding. It is waiting, and Windows does not say on what. It may come back by "
                    "itself.";
            break;
        case HangKind::Unknown:
            if (!chain.unreadable) {
                first = "It is not responding, and Windows does not say why.";
            } else if (elevated) {
                first = "It is not responding. Windows did not let Varnoke see what it is waiting on.";
            } else {
                first = "It is not responding. Without administrator rights, Windows does not say what it is "
                        "waiting on.";
            }
            break;
    }

    const std::string second = chain.hung_at_start
                                   ? "It was already not responding when Varnoke started."
                                   : fmt::format("It has not responded {}.", duration_phrase(chain.hung_since, now));
    return fmt::format("{} {}", first, second);
}

std::string process_name_by_pid(const std::vector<AppGroup>& lines, uint32_t pid, std::string_view line_key) {
    const Found found = find_member(lines, pid);
    if (!found.line) return "another program";
    if (found.line->key == line_key) return found.member->name;
    return std::string(line_mention_name(*found.line));
}

const ProcessInfo* pick_hung_member(const AppGroup& line) {
    if (line.members.size() < 2) return nullptr;
    const auto hung = [](const ProcessInfo& m) { return m.wait_chain != nullptr; };
    for (const ProcessInfo& m : line.members)
        if (hung(m) && m.pid == line.lead_pid) return nullptr;
    for (const ProcessInfo& m : line.members)
        if (hung(m)) return &m;
    return nullptr;
}
