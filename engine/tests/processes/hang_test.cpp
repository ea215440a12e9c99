#include "processes/hang.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

void PrintTo(const HangKind& h, std::ostream* os) {
    *os << "kind " << int{h.kind} << ", pid " << h.pid << ", via " << int{static_cast<uint8_t>(h.via)} << ", found "
        << h.found;
}

namespace {

constexpr uint64_t second = 10'000'000;
constexpr uint64_t start = 133'000'000'000'000'000ULL;  // some file time

WaitNode thread(uint32_t pid, WaitThreadState state = WaitThreadState::Blocked) {
    return WaitThreadNode{pid, pid + 1, state};
}
WaitNode object(WaitObjectKind kind) { return WaitObjectNode{"", kind}; }

WaitChain chain_of(std::vector<WaitNode> nodes, bool cycle = false) {
    WaitChain chain;
    chain.nodes = std::move(nodes);
    chain.is_cycle = cycle;
    chain.hung_since = start;
    return chain;
}

ProcessInfo hung_member(uint32_t pid, std::string name, bool hung = false) {
    ProcessInfo m;
    m.pid = pid;
    m.name = std::move(name);
    if (hung) m.wait_chain = std::make_shared<WaitChain>();
    return m;
}

// Line "editor" holds the hung process 100 and its helper 101; "mailer" (an app) holds 200,
// "hungapp" holds the hung 300, "svc" is a service line with a subtitle holding 400.
std::vector<AppGroup> sample_lines() {
    std::vector<AppGroup> lines(4);
    lines[0].key = "editor";
    lines[0].name = "Editor";
    lines[0].kind = AppKind::Apps;
    lines[0].members = {hung_member(100, "editor.exe main"), hung_member(101, "Editor helper")};
    lines[1].key = "mailer";
    lines[1].name = "Mailer";
    lines[1].subtitle = "Mail sync";
    lines[1].kind = AppKind::Apps;
    lines[1].members = {hung_member(200, "mailer.exe")};
    lines[2].key = "hungapp";
    lines[2].name = "Hung App";
    lines[2].kind = AppKind::Apps;
    lines[2].members = {hung_member(300, "hung.exe", true)};
    lines[3].key = "::services";
    lines[3].name = "Windows services";
    lines[3].subtitle = "Print Spooler";
    lines[3].kind = AppKind::Windows;
    lines[3].members = {hung_member(400, "spoolsv.exe")};
    return lines;
}

}  // namespace

TEST(Hang, Kind) {
    using S = WaitThreadState;
    using O = WaitObjectKind;
    struct Case {
        const char* what;
        WaitChain chain;
        HangKind kind;
    };
    const Case cases[] = {
        {"empty chain", chain_of({}), {HangKind::Unknown}},
        {"first node an object", chain_of({object(O::Mutex), thread(5)}), {HangKind::Unknown}},
        {"running first thread, whatever follows", chain_of({thread(5, S::Running), object(O::Mutex), thread(9)}),
         {HangKind::Busy}},
        {"pid-only first thread", chain_of({thread(5, S::PidOnly)}), {HangKind::Unknown}},
        {"other first thread", chain_of({thread(5, S::Other), thread(9)}), {HangKind::Unknown}},
        {"blocked alone", chain_of({thread(5)}), {HangKind::BlockedUnnamed}},
        {"own thread running", chain_of({thread(5), object(O::CriticalSection), thread(5, S::Running)}),
         {HangKind::WaitingOnOwnThread}},
        {"own thread blocked, then another process",
         chain_of({thread(5), object(O::Mutex), thread(5), object(O::SendMessage), thread(9)}),
         {HangKind::WaitingOnProcess, 9, O::SendMessage}},
        {"pid 0 counts as own", chain_of({thread(5), thread(0, S::Running)}), {HangKind::WaitingOnOwnThread}},
        {"another process without an object", chain_of({thread(5), thread(9)}),
         {HangKind::WaitingOnProcess, 9, O::Other}},
        {"socket then mutex", chain_of({thread(5), object(O::SocketIo), object(O::Mutex)}),
         {HangKind::BlockedUnnamed}},
        {"socket last", chain_of({thread(5), object(O::Mutex), object(O::SocketIo)}), {HangKind::Network}},
        {"network drive", chain_of({thread(5), object(O::SmbIo)}), {HangKind::NetworkDrive}},
        {"cycle of own threads and objects", chain_of({thread(5), object(O::Mutex), thread(0), thread(5)}, true),
         {HangKind::Deadlock, 0, O::Other, false}},
        {"cycle with another process", chain_of({thread(5, S::Running), object(O::Alpc), thread(9), thread(7)}, true),
         {HangKind::Deadlock, 9, O::Other, true}},
    };
    for (const Case& c : cases) EXPECT_EQ(hang_kind(c.chain), c.kind) << c.what;
}

TEST(Hang, Note) {
    struct Case {
        HangKind::Kind kind;
        bool found;
        const char* note;
    };
    const Case cases[] = {
        {HangKind::Busy, false, "Not responding. Busy with its own work."},
        {HangKind::WaitingOnOwnThread, true, "Not responding. Busy with its own work."},
        {HangKind::WaitingOnProcess, false, "Not responding. Waiting for Mailer."},
        {HangKind::Deadlock, true, "Not responding. Stuck with Mailer."},
        {HangKind::Deadlock, false, "Not responding. Stuck waiting on itself."},
        {HangKind::Network, false, "Not responding. Waiting on the network."},
        {HangKind::NetworkDrive, false, "Not responding. Waiting on a network drive."},
        {HangKind::BlockedUnnamed, false, "Not responding."},
        {HangKind::Unknown, true, "Not responding."},
    };
    for (const Case& c : cases) EXPECT_EQ(hang_note(c.kind, c.found, "Mailer"), c.note) << c.note;
}

TEST(Hang, ProcessNameByPid) {
    const auto lines = sample_lines();
    EXPECT_EQ(process_name_by_pid(lines, 101, "editor"), "Editor helper");  // same line: own name
    EXPECT_EQ(process_name_by_pid(lines, 101, "mailer"), "Editor");         // another line: its name
    EXPECT_EQ(process_name_by_pid(lines, 200, "editor"), "Mailer");         // an app's subtitle is not used
    EXPECT_EQ(process_name_by_pid(lines, 400, "editor"), "Print Spooler");  // outside Apps the subtitle
    EXPECT_EQ(process_name_by_pid(lines, 999, "editor"), "another program");
}

TEST(Hang, ExplanationFirstSentence) {
    using O = WaitObjectKind;
    const auto lines = sample_lines();
    const std::string later = " It has not responded for 5 seconds.";
    struct Case {
        const char* what;
        WaitChain chain;
        bool elevated;
        std::string text;
    };
    WaitChain unreadable = chain_of({});
    unreadable.unreadable = true;
    const Case cases[] = {
        {"busy", chain_of({thread(100, WaitThreadState::Running)}), false,
         "It is not responding because it is busy with its own work. It is not waiting on anything else, so it may "
         "come back by itself."},
        {"sent message to an app", chain_of({thread(100), object(O::SendMessage), thread(200)}), false,
         "It is not responding because it is waiting for Mailer to answer it. It should come back once Mailer is "
         "done."},
        {"same line, named by its own name", chain_of({thread(100), object(O::Mutex), thread(101)}), false,
         "It is not responding because it is waiting for something Editor helper holds. It should come back once "
         "Editor helper is done."},
        {"a request of a hung process", chain_of({thread(100), object(O::Com), thread(300)}), false,
         "It is not responding because it is waiting for Hung App to finish a request. Hung App is not responding "
         "either, so ending Hung App may free it."},
        {"process end of an unknown pid", chain_of({thread(100), object(O::ProcessWait), thread(999)}), false,
         "It is not responding because it is waiting for another program to finish. It should come back once "
         "another program is done."},
        {"thread end", chain_of({thread(100), object(O::ThreadWait), thread(200)}), false,
         "It is not responding because it is waiting for Mailer. It should come back once Mailer is done."},
        {"own part", chain_of({thread(100), thread(100, WaitThreadState::Running)}), false,
         "It is not responding because one part of it is waiting for another part that is still working. It may "
         "come back by itself."},
        {"deadlock with another", chain_of({thread(100), thread(200), thread(100)}, true), false,
         "It is not responding because it and Mailer are waiting for each other. Neither will come back by "
         "itself."},
        {"deadlock within", chain_of({thread(100), object(O::Mutex), thread(0)}, true), false,
         "It is not responding because two of its parts are waiting for each other. It will not come back by "
         "itself."},
        {"network", chain_of({thread(100), object(O::SocketIo)}), false,
         "It is not responding because it is waiting on the network. It may come back when the network answers."},
        {"network drive", chain_of({thread(100), object(O::SmbIo)}), false,
         "It is not responding because it is waiting on a network drive. It may come back when the drive answers."},
        {"unnamed", chain_of({thread(100)}), false,
         "It is not responding. It is waiting, and Windows does not say on what. It may come back by itself."},
        {"unknown, readable", chain_of({}), true, "It is not responding, and Windows does not say why."},
        {"unreadable, elevated", unreadable, true,
         "It is not responding. Windows did not let Varnoke see what it is waiting on."},
        {"unreadable, not elevated", unreadable, false,
         "It is not responding. Without administrator rights, Windows does not say what it is waiting on."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hang_explanation(lines, "editor", c.chain, c.elevated, start), c.text + later) << c.what;
    }
}

TEST(Hang, ExplanationDuration) {
    const auto lines = sample_lines();
    struct Case {
        uint64_t seconds;
        const char* phrase;
    };
    const Case cases[] = {
        {0, "for 5 seconds"},    {54, "for 59 seconds"},  {55, "for a minute"},   {114, "for a minute"},
        {115, "for 2 minutes"},  {3594, "for 59 minutes"}, {3595, "for an hour"}, {7194, "for an hour"},
        {7195, "for 2 hours"},   {36'000, "for 10 hours"},
    };
    const WaitChain chain = chain_of({thread(100, WaitThreadState::Running)});
    const std::string busy = "It is not responding because it is busy with its own work. It is not waiting on "
                             "anything else, so it may come back by itself. ";
    for (const Case& c : cases) {
        EXPECT_EQ(hang_explanation(lines, "editor", chain, false, start + c.seconds * second + second / 2),
                  busy + "It has not responded " + c.phrase + ".")
            << c.seconds;
    }
    // A clock behind the first sighting counts as 0 seconds.
    EXPECT_EQ(hang_explanation(lines, "editor", chain, false, start - 90 * second),
              busy + "It has not responded for 5 seconds.");

    WaitChain at_start = chain;
    at_start.hung_at_start = true;
    EXPECT_EQ(hang_explanation(lines, "editor", at_start, false, start + 7195 * second),
              busy + "It was already not responding when Varnoke started.");
}

TEST(Hang, PickHungMember) {
    const auto hung_member = [](uint32_t pid, bool hung) {
        ProcessInfo m;
        m.pid = pid;
        if (hung) m.wait_chain = std::make_shared<const WaitChain>();
        return m;
    };
    const struct {
        std::vector<ProcessInfo> members;
        uint32_t lead;
        std::optional<uint32_t> picked;
    } cases[] = {
        {{hung_member(1, true)}, 1, std::nullopt},                                  // one member: the program itself
        {{hung_member(1, true), hung_member(2, true)}, 1, std::nullopt},                 // the recorded member hangs
        {{hung_member(1, false), hung_member(2, true), hung_member(3, true)}, 1, 2u},         // the first hung one
        {{hung_member(1, false), hung_member(2, false)}, 1, std::nullopt},               // nothing hangs
        {{hung_member(1, false), hung_member(2, false), hung_member(3, true)}, 9, 3u},        // recorded pid not among them
    };
    for (const auto& c : cases) {
        AppGroup line;
        line.members = c.members;
        line.lead_pid = c.lead;
        const ProcessInfo* picked = pick_hung_member(line);
        EXPECT_EQ(picked ? std::optional<uint32_t>(picked->pid) : std::nullopt, c.picked);
    }
}
