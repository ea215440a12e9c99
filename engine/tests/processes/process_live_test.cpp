// The process list, cache and facts against the real system: /proc on Linux, the NT list
// under Wine. A spinner child of this test is found and measured.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <set>
#include <thread>

#include "base/wide.h"
#include "child_process.h"
#include "processes/process_details.h"
#include "processes/processes.h"
#include "scratch_folder.h"
#include "sys/clock.h"
#include "sys/process_facts.h"
#include "sys/procfs.h"
#include "wait_until.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
extern char** environ;
#endif

namespace {

uint32_t own_pid() {
#ifdef _WIN32
    return GetCurrentProcessId();
#else
    return static_cast<uint32_t>(getpid());
#endif
}

bool same_ignoring_ascii_case(std::string a, std::string b) {
    auto lower = [](std::string& s) {
        for (char& c : s) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    };
    lower(a);
    lower(b);
    return a == b;
}

// A child process started by the test and killed when the test ends.
class Child {
public:
    explicit Child(const std::vector<std::string>& args) {
#ifdef _WIN32
        const std::u16string program = utf8_to_utf16(args[0]);
        std::u16string line = utf8_to_utf16(quote_command_line(args));
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info{};
        if (CreateProcessW(reinterpret_cast<const wchar_t*>(program.c_str()), reinterpret_cast<wchar_t*>(line.data()),
                           nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
            process_ = info.hProcess;
            CloseHandle(info.hThread);
            pid_ = info.dwProcessId;
        }
#else
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        pid_t pid = 0;
        if (posix_spawn(&pid, args[0].c_str(), nullptr, nullptr, argv.data(), environ) == 0) pid_ = static_cast<uint32_t>(pid);
#endif
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() {
#ifdef _WIN32
        if (process_) {
            TerminateProcess(process_, 1);
            WaitForSingleObject(process_, 10'000);
            CloseHandle(process_);
        }
#else
        if (pid_) {
            kill(static_cast<pid_t>(pid_), SIGKILL);
            waitpid(static_cast<pid_t>(pid_), nullptr, 0);
        }
#endif
    }
    uint32_t pid() const { return pid_; }

private:
    uint32_t pid_ = 0;
#ifdef _WIN32
    HANDLE process_ = nullptr;
#endif
};

// A collector's process state, passed through the same steps as a snapshot pass.
struct Passes {
    ProcessListBuffer buffer;
    ProcessCache cache;
    VersionCache versions;
    ThreadTrack track;
    FactsSource source = system_facts_source();
    CardLibrary cards;
    std::optional<double> previous;
    uint64_t pass = 0;
    std::optional<ProcessDetail> detail;

    void run(std::optional<uint32_t> details_pid = std::nullopt) {
        const double now = monotonic_seconds();
        const PassTiming timing =
            pass_timing(++pass, previous, now, std::max(1u, std::thread::hardware_concurrency()));
        previous = now;
        ProcessList list = read_process_list(buffer, details_pid);
        update_process_cache(cache, versions, list.processes, timing, source, cards);
        detail = track_process_detail(track, std::move(list.detail), timing);
    }
};


#ifndef _WIN32
// The text of one of a process's files under /proc.
std::string proc_text(pid_t pid, const char* file) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// What one pass over the buffer reads of a process, if it is listed.
std::optional<ProcessReading> reading_of(ProcessListBuffer& buffer, pid_t pid) {
    const ProcessList list = read_process_list(buffer, std::nullopt);
    const auto found = std::find_if(list.processes.begin(), list.processes.end(),
                                    [&](const ProcessReading& p) { return p.pid == static_cast<uint32_t>(pid); });
    return found != list.processes.end() ? std::optional(*found) : std::nullopt;
}

// /bin/sh -c <script> with one end of a new pipe as its standard input or output; the test
// keeps the other end. pid is 0 when it did not start.
struct ShellChild {
    pid_t pid = 0;
    int fd = -1;
};

ShellChild start_shell(const char* script, int child_stream) {
    int ends[2];
    if (pipe(ends) != 0) return {};
    const bool child_reads = child_stream == STDIN_FILENO;
    const int theirs = child_reads ? ends[0] : ends[1];
    const int ours = child_reads ? ends[1] : ends[0];
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, theirs, child_stream);
    posix_spawn_file_actions_addclose(&actions, ours);
    char* argv[] = {const_cast<char*>("/bin/sh"), const_cast<char*>("-c"), const_cast<char*>(script), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, "/bin/sh", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(theirs);
    if (spawned != 0) {
        close(ours);
        return {};
    }
    return {pid, ours};
}
#endif

}  // namespace

TEST(LiveProcesses, FindsTheSpinningChildAndMeasuresIt) {
    const std::vector<std::string> args = {spinner_path(), "120", "two words", "say \"hi\""};
    const Child child(args);
    ASSERT_NE(child.pid(), 0u);
    started_identity(child.pid());  // its facts are read once, at the first pass

    Passes passes;
    passes.run(child.pid());
    ASSERT_TRUE(passes.cache.contains(child.pid()));
    EXPECT_EQ(passes.cache.at(child.pid()).cpu_share, 0.0f);  // first pass: no rate

    // Pass again until the child's processor time has moved on.
    EXPECT_TRUE(wait_until([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        passes.run(child.pid());
        return passes.cache.contains(child.pid()) && passes.cache.at(child.pid()).cpu_share > 0;
    }));
    ASSERT_TRUE(passes.cache.contains(child.pid()));
    const ProcessEntry& entry = passes.cache.at(child.pid());
    EXPECT_GT(entry.cpu_share, 0.0f);
    EXPECT_LE(entry.cpu_share, 1.0f);
    EXPECT_FALSE(entry.suspended);
    EXPECT_EQ(entry.parent_pid, own_pid());
    EXPECT_GE(entry.threads, 1u);
#ifdef _WIN32
    EXPECT_EQ(entry.facts->name, "spinner.exe");
#else
    EXPECT_EQ(entry.facts->name, "spinner");
#endif
    ASSERT_TRUE(entry.facts->image_path);
    EXPECT_TRUE(same_ignoring_ascii_case(*entry.facts->image_path, args[0])) << *entry.facts->image_path;
    EXPECT_EQ(entry.facts->command_line, quote_command_line(args));
    EXPECT_FALSE(entry.facts->critical);

    ASSERT_TRUE(passes.detail);
    EXPECT_EQ(passes.detail->pid, child.pid());
    EXPECT_EQ(passes.detail->start_time, entry.start_time);
    EXPECT_FALSE(passes.detail->threads.empty());

    // Its own process is listed too, with its facts.
    ASSERT_TRUE(passes.cache.contains(own_pid()));
    EXPECT_TRUE(passes.cache.at(own_pid()).facts->image_path);
}

TEST(LiveProcesses, SecondPassReadsTheFactsOfNewProcessesOnly) {
    Passes passes;
    int opens = 0;
    const FactsSource real = system_facts_source();
    passes.source.open_process = [&](uint32_t pid, uint64_t start_time) {
        ++opens;
        return real.open_process(pid, start_time);
    };
    passes.run();
    EXPECT_EQ(static_cast<size_t>(opens), passes.cache.size());

    std::set<std::pair<uint32_t, uint64_t>> known;
    for (const auto& [pid, entry] : passes.cache) known.insert({pid, entry.start_time});
    opens = 0;
    const Child child({spinner_path(), "120"});
    ASSERT_NE(child.pid(), 0u);
    passes.run();
    size_t started = 0;
    for (const auto& [pid, entry] : passes.cache) started += known.contains({pid, entry.start_time}) ? 0 : 1;
    EXPECT_EQ(static_cast<size_t>(opens), started);
    EXPECT_GE(started, 1u);  // at least the child
}

TEST(LiveProcesses, FactsAreReadOnlyFromTheProcessThatWasListed) {
    const ProcessHandle own = open_process_for_query(own_pid());
    ASSERT_TRUE(own);
    const std::optional<uint64_t> started = process_start_time(own);
    ASSERT_TRUE(started);
    const FactsSource source = system_facts_source();
    EXPECT_TRUE(source.open_process(own_pid(), *started).image_path);
    // The pid now names a process that started at another time: a newer one, not the listed one.
    const OpenedFacts other = source.open_process(own_pid(), *started + 1);
    EXPECT_FALSE(other.image_path);
    EXPECT_FALSE(other.command_line);
}

#ifndef _WIN32
TEST(LiveProcesses, StoppedChildCountsAsSuspended) {
    const Child child({spinner_path(), "120"});
    ASSERT_NE(child.pid(), 0u);
    Passes passes;
    auto suspended = [&] {
        passes.run();
        return passes.cache.contains(child.pid()) && passes.cache.at(child.pid()).suspended;
    };
    kill(static_cast<pid_t>(child.pid()), SIGSTOP);
    EXPECT_TRUE(wait_until(suspended));
    kill(static_cast<pid_t>(child.pid()), SIGCONT);
    EXPECT_TRUE(wait_until([&] { return !suspended(); }));
}
#endif

#ifndef _WIN32
// A thread asleep in a wait reads as a program's own wait, not as one inside Windows.
TEST(LiveProcesses, ASleepingThreadWaitsAsAProgramsOwnWait) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<uint32_t> tid{0};
    std::thread sleeper([&] {
        tid = static_cast<uint32_t>(gettid());
        released.wait();
    });
    Passes passes;
    std::optional<ThreadRow> row;
    EXPECT_TRUE(wait_until([&] {
        passes.run(static_cast<uint32_t>(getpid()));
        row.reset();
        if (passes.detail && tid != 0)
            for (const ThreadRow& t : passes.detail->threads)
                if (t.tid == tid && t.state == 5) row = t;
        return row.has_value();
    }));
    release.set_value();
    sleeper.join();
    ASSERT_TRUE(row);
    EXPECT_EQ(thread_state_text(row->state, row->wait_reason), "Waiting for something to happen (UserRequest)");
}
#endif

#ifndef _WIN32
// The kernel cuts a process's comm to 15 bytes; the list names it by its whole file name.
TEST(LiveProcesses, LongProgramNameIsWhole) {
    const ScratchFolder folder;
    const std::string name = "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz01234567";
    const std::string copy = folder.file(name);
    std::filesystem::copy_file(spinner_path(), copy);
    std::filesystem::permissions(copy, std::filesystem::perms::owner_all);
    const Child child({copy, "120"});
    ASSERT_NE(child.pid(), 0u);
    Passes passes;
    passes.run();
    ASSERT_TRUE(passes.cache.contains(child.pid()));
    EXPECT_EQ(passes.cache.at(child.pid()).facts->name, name);
}

// A program run from an anonymous memory file has no program file, as on Windows a process
// whose image path cannot be read.
TEST(LiveProcesses, ProgramInAnonymousMemoryHasNoPath) {
    const int written = memfd_create("spinner", 0);
    ASSERT_GE(written, 0);
    std::ifstream in(spinner_path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(write(written, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    // A file open for writing cannot be run: the child inherits a read-only descriptor instead.
    const int memory = open(("/proc/self/fd/" + std::to_string(written)).c_str(), O_RDONLY);
    close(written);
    ASSERT_GE(memory, 0);
    const Child child({"/proc/self/fd/" + std::to_string(memory), "120"});
    close(memory);
    ASSERT_NE(child.pid(), 0u);
    Passes passes;
    passes.run();
    ASSERT_TRUE(passes.cache.contains(child.pid()));
    const ProcessFacts& facts = *passes.cache.at(child.pid()).facts;
    EXPECT_FALSE(facts.image_path) << *facts.image_path;
    EXPECT_FALSE(facts.name.starts_with("memfd:")) << facts.name;
}

// This process's open files and anonymous memory, as the list reads them, follow what it
// opens and touches; the anonymous memory matches what status says.
TEST(LiveProcesses, OpenFilesAndAnonymousMemoryOfThisProcess) {
    const auto own = [] {
        ProcessListBuffer buffer;
        const ProcessList list = read_process_list(buffer, std::nullopt);
        const auto found = std::find_if(list.processes.begin(), list.processes.end(),
                                        [](const ProcessReading& p) { return p.pid == own_pid(); });
        return found != list.processes.end() ? std::optional(*found) : std::nullopt;
    };
    const auto status_anonymous = [] {
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);)
            if (line.starts_with("RssAnon:")) return std::stoull(line.substr(8)) * 1024;
        return 0ull;
    };
    const std::optional<ProcessReading> before = own();
    ASSERT_TRUE(before);
    std::vector<int> opened;
    for (int i = 0; i < 40; ++i) opened.push_back(open("/dev/null", O_RDONLY | O_CLOEXEC));
    constexpr size_t block = 64u << 20;
    void* memory = mmap(nullptr, block, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(memory, MAP_FAILED);
    std::fill_n(static_cast<char*>(memory), block, 1);

    const uint64_t status_before = status_anonymous();
    const std::optional<ProcessReading> after = own();
    const uint64_t status_after = status_anonymous();
    for (const int fd : opened) close(fd);
    munmap(memory, block);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->handles, before->handles + 40);
    // The rest of the test program (the cases before this one in the same run) may give back a
    // few pages meanwhile, and the list's own reading may move the figure by a few more.
    EXPECT_GE(after->private_bytes + (1u << 20), before->private_bytes + block);
    EXPECT_GE(after->private_bytes + (1u << 20), std::min(status_before, status_after));
    EXPECT_LE(after->private_bytes, std::max(status_before, status_after) + (1u << 20));
}

// The I/O of a process of several threads follows what a thread other than its main one reads.
TEST(LiveProcesses, LaterPassesFollowAnyThreadOfAProcess) {
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipe_ends[1]);
        std::thread reader([fd = pipe_ends[0]] {
            char bytes[4096];
            while (read(fd, bytes, sizeof bytes) > 0) {
            }
        });
        for (;;) pause();
    }
    close(pipe_ends[0]);
    const auto end_child = [&] {
        close(pipe_ends[1]);
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    };
    const auto read_bytes = [&] {
        const std::string io = proc_text(child, "io");
        return io.starts_with("rchar: ") ? std::stoull(io.substr(7)) : 0ull;
    };
    const auto threads_asleep = [&] {
        const std::string text = proc_text(child, "status");
        return text.find("Threads:\t2\n") != std::string::npos && text.find("State:\tS") != std::string::npos;
    };
    ProcessListBuffer buffer;
    const auto reading = [&] { return reading_of(buffer, child); };

    EXPECT_TRUE(wait_until(threads_asleep));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the reader settles into its read
    std::optional<ProcessReading> before;
    for (int pass = 0; pass < 3; ++pass) before = reading();  // the last ones find it idle
    ASSERT_TRUE(before);
    EXPECT_EQ(before->threads, 2u);

    const std::string bytes(64 * 1024, 'x');
    ASSERT_EQ(write(pipe_ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    EXPECT_TRUE(wait_until([&] { return read_bytes() >= bytes.size() && threads_asleep(); }));
    const std::optional<ProcessReading> after = reading();
    end_child();
    ASSERT_TRUE(after);
    EXPECT_GE(after->io_bytes, before->io_bytes + bytes.size());
}

// A process asleep all along still shows what others change: its priority, set by another
// process, and its parent, once that ends and hands it to another.
TEST(LiveProcesses, LaterPassesFollowWhatOthersChangeOfAProcessAsleep) {
    const ShellChild shell = start_shell("sleep 120 & echo $!; exec sleep 120", STDOUT_FILENO);
    ASSERT_NE(shell.pid, 0);
    const pid_t parent = shell.pid;
    char digits[16] = {};
    const ssize_t got = read(shell.fd, digits, sizeof digits - 1);
    close(shell.fd);
    const pid_t child = got > 0 ? static_cast<pid_t>(std::atoi(digits)) : 0;
    const auto end_both = [&] {
        kill(parent, SIGKILL);
        waitpid(parent, nullptr, 0);
        if (child > 0) kill(child, SIGKILL);
    };
    ASSERT_GT(child, 0);

    const auto stat_fields = [&] {
        const std::string text = proc_text(child, "stat");
        const size_t close = text.rfind(')');
        // The state and the parent pid follow the name.
        std::istringstream rest(close == std::string::npos ? std::string() : text.substr(close + 2));
        char state = '?';
        uint32_t ppid = 0;
        rest >> state >> ppid;
        return std::pair(state, ppid);
    };
    ProcessListBuffer buffer;
    const auto reading = [&] { return reading_of(buffer, child); };
    // Both run sleep, the child asleep.
    const auto runs_sleep = [](pid_t pid) { return proc_text(pid, "comm") == "sleep\n"; };
    EXPECT_TRUE(wait_until([&] {
        return runs_sleep(parent) && runs_sleep(child) && stat_fields() == std::pair('S', static_cast<uint32_t>(parent));
    }));
    const std::optional<ProcessReading> first = reading();
    const std::optional<ProcessReading> second = reading();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(second->parent_pid, static_cast<uint32_t>(parent));
    // The child starts at the test's own nice value, whatever the run was started with; a higher
    // one needs no right.
    errno = 0;
    const int own_nice = getpriority(PRIO_PROCESS, 0);
    ASSERT_EQ(errno, 0);
    EXPECT_EQ(second->base_priority, base_priority_from_nice(own_nice));
    const int later_nice = std::min(own_nice + 7, 19);

    ASSERT_EQ(setpriority(PRIO_PROCESS, static_cast<id_t>(child), later_nice), 0);
    kill(parent, SIGKILL);
    waitpid(parent, nullptr, 0);
    EXPECT_TRUE(wait_until([&] { return stat_fields().second != static_cast<uint32_t>(parent); }));
    const uint32_t handed_to = windows_parent_pid(stat_fields().second);
    const std::optional<ProcessReading> after = reading();
    end_both();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->base_priority, base_priority_from_nice(later_nice));
    EXPECT_EQ(after->parent_pid, handed_to);
    EXPECT_EQ(after->cpu_time, second->cpu_time);
}

// Passes over one buffer follow this process's anonymous memory as it maps, touches and gives
// back a block, pass after pass.
TEST(LiveProcesses, LaterPassesFollowTheMemoryOfThisProcess) {
    ProcessListBuffer buffer;
    const auto own = [&] {
        const std::optional<ProcessReading> reading = reading_of(buffer, getpid());
        return reading ? reading->private_bytes : 0;
    };
    const uint64_t before = own();
    EXPECT_NEAR(static_cast<double>(own()), static_cast<double>(before), 1 << 20);
    constexpr size_t block = 64u << 20;
    void* memory = mmap(nullptr, block, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(memory, MAP_FAILED);
    std::fill_n(static_cast<char*>(memory), block, 1);
    const uint64_t touched = own();
    munmap(memory, block);
    const uint64_t given_back = own();
    // Within the 1 MiB the test's own allocations may move between readings.
    constexpr size_t slack = 1u << 20;
    EXPECT_GE(touched + slack, before + block);
    EXPECT_LE(given_back + block, touched + slack);
}

// Passes over one buffer read a process afresh once it has run: a shell child asleep on a pipe
// reads what the test writes (its I/O figure follows), then runs another program in the same
// process (its name follows).
TEST(LiveProcesses, LaterPassesFollowAProcessThatRan) {
    const ShellChild shell =
        start_shell("while read line; do if [ \"$line\" = go ]; then exec sleep 120; fi; done", STDIN_FILENO);
    ASSERT_NE(shell.pid, 0);
    const pid_t pid = shell.pid;
    const auto end_child = [&] {
        close(shell.fd);
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    };
    const auto text_of = [&](const char* file) { return proc_text(pid, file); };
    const auto asleep = [&] {
        const std::string stat = text_of("stat");
        const size_t close = stat.rfind(')');
        return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'S';
    };
    const auto read_bytes = [&] {
        const std::string io = text_of("io");
        return io.starts_with("rchar: ") ? std::stoull(io.substr(7)) : 0ull;
    };
    ProcessListBuffer buffer;
    const auto reading = [&] { return reading_of(buffer, pid); };

    ASSERT_TRUE(wait_until(asleep));
    const std::optional<ProcessReading> first = reading();
    const std::optional<ProcessReading> second = reading();  // asleep all along: figures kept
    ASSERT_TRUE(first && second);
    EXPECT_EQ(second->io_bytes, first->io_bytes);
    EXPECT_EQ(second->start_time, first->start_time);

    const std::string lines(64 * 1024, '\n');
    ASSERT_EQ(write(shell.fd, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
    EXPECT_TRUE(wait_until([&] { return read_bytes() >= lines.size() && asleep(); }));
    const std::optional<ProcessReading> after_reading = reading();
    ASSERT_TRUE(after_reading);
    EXPECT_GE(after_reading->io_bytes, second->io_bytes + lines.size());

    const std::string go = "go\n";
    ASSERT_EQ(write(shell.fd, go.data(), go.size()), static_cast<ssize_t>(go.size()));
    EXPECT_TRUE(wait_until([&] { return text_of("comm") == "sleep\n"; }));
    const std::optional<ProcessReading> after_exec = reading();
    end_child();
    ASSERT_TRUE(after_exec);
    EXPECT_EQ(after_exec->start_time, first->start_time);
    EXPECT_EQ(after_exec->name, "sleep");
    EXPECT_NE(first->name, "sleep");
}
#endif
