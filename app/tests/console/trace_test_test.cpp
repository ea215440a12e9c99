/*
 * Tests the --trace-test command. parse_trace_test_options turns arguments into an optional pid
 * and a seconds count, and run_trace_test starts a trace through a TraceTestSystem, waits, stops
 * it and prints trace_test_report's summary. FakeTraceSystem supplies that system: its start hook
 * logs the call and returns either the configured TraceError or a TraceSession seeded with fixed
 * counts, while its stop, wait and device_map hooks log or return canned values. The tests can
 * therefore check both the printed text and the order of calls. The last test uses the real system
 * and expects the platform's own refusal.
 */
#include "console/trace_test.h"

#include <gtest/gtest.h>

namespace {

using Args = std::vector<std::string>;

// Sets one file row under pid, with bytes read and written. An empty path is printed as files
// opened before watching began.
void add_file(TraceCounts& counts, uint32_t pid, const std::string& path, uint64_t read, uint64_t written) {
    counts.files[pid][std::make_shared<const std::string>(path)] = {read, written};
}

// A system whose trace starts (with these counts) or fails with `error`.
struct FakeTraceSystem {
    // When set, start returns this error instead of a session.
    std::optional<TraceError> error;
    TraceCounts counts;
    // Returned by the later stop-by-name call; true makes the report end by saying a session was
    // still running and is now stopped.
    bool still_running = false;
    std::vector<std::string> log;

    TraceTestSystem system() {
        TraceTestSystem s;
        // 321 shows up in the session name that the command picks, as the log in AFinishedTrace
        // shows.
        s.own_pid = 321;
        s.start = [this](const std::string& name, const TraceOptions& options) -> TraceStart {
            // Only the first pid is logged, and only when options.pids is set.
            log.push_back("start " + name + (options.pids ? " pid " + std::to_string(options.pids->at(0)) : ""));
            if (error) return *error;
            // The session starts with the seeded counts, so the report shows them without any real
            // tracing.
            auto shared = new_shared_trace_state(options.pids);
            shared->state.files = counts.files;
            shared->state.network = counts.network;
            shared->state.events = counts.events;
            TraceCalls calls;
            // This session stop logs "stop <name>". It is a separate hook from s.stop below, which
            // logs "stop again".
            calls.stop = [this](const std::string& stopped) {
                log.push_back("stop " + stopped);
                return 0u;
            };
            return TraceSession(name, shared, calls);
        };
        s.stop = [this](const std::string& name) {
            log.push_back("stop again " + name);
            return still_running;
        };
        s.wait = [this](uint32_t seconds) { log.push_back("wait " + std::to_string(seconds)); };
        // Maps one device prefix to C:, so \Device\HarddiskVolume3\big.bin is printed as
        // C:\big.bin.
        s.device_map = [] { return std::vector<DriveDevice>{{"\\Device\\HarddiskVolume3", "C:"}}; };
        return s;
    }
};

// Captures stdout around the run so the exit code and the text can be compared together.
std::pair<int, std::string> run(const Args& args, const TraceTestSystem& system) {
    testing::internal::CaptureStdout();
    const int code = run_trace_test(args, system);
    return {code, testing::internal::GetCapturedStdout()};
}

}  // namespace

// For seconds, a missing, empty, non-numeric or overflowing value gives 5, 0 is raised to 1, 600
// is cut to 60, and a leading '+' is accepted. For pid, a missing, empty, non-numeric, negative or
// above-32-bit value (4294967296) fails the whole parse.
TEST(TraceTest, Options) {
    const std::pair<Args, std::optional<TraceTestOptions>> cases[] = {
        {{"--trace-test"}, TraceTestOptions{std::nullopt, 5}},
        {{"--trace-test", "--seconds", "0"}, TraceTestOptions{std::nullopt, 1}},
        {{"--trace-test", "--seconds", "600"}, TraceTestOptions{std::nullopt, 60}},
        {{"--trace-test", "--seconds", "+7"}, TraceTestOptions{std::nullopt, 7}},
        {{"--trace-test", "--seconds", "abc"}, TraceTestOptions{std::nullopt, 5}},
        {{"--trace-test", "--seconds", ""}, TraceTestOptions{std::nullopt, 5}},
        {{"--trace-test", "--seconds", "99999999999999999999"}, TraceTestOptions{std::nullopt, 5}},
        {{"--trace-test", "--seconds"}, TraceTestOptions{std::nullopt, 5}},
        {{"--trace-test", "--pid"}, std::nullopt},
        {{"--trace-test", "--pid", "+42"}, TraceTestOptions{42, 5}},
        {{"--trace-test", "--pid", "x"}, std::nullopt},
        {{"--trace-test", "--pid", ""}, std::nullopt},
        {{"--trace-test", "--pid", "4294967296"}, std::nullopt},
        {{"--trace-test", "--pid", "-1"}, std::nullopt},
    };
    for (const auto& [args, expected] : cases) EXPECT_EQ(parse_trace_test_options(args), expected) << args.back();
}

// A failed parse returns 2 before any output and before start is called.
TEST(TraceTest, MalformedPidPrintsNothing) {
    FakeTraceSystem fake;
    EXPECT_EQ(run({"--trace-test", "--pid", "x"}, fake.system()), std::make_pair(2, std::string()));
    EXPECT_TRUE(fake.log.empty());
}

TEST(TraceTest, StartFailures) {
    FakeTraceSystem fake;
    // NeedsAdmin prints a fixed sentence without its code 5, while Failed puts its code, 1450, in
    // the text.
    fake.error = TraceError{TraceErrorKind::NeedsAdmin, 5};
    EXPECT_EQ(run({"--trace-test"}, fake.system()),
              std::make_pair(1, std::string("Windows shows which files and how much network each app uses only to "
                                            "administrators. Varnoke is running without administrator rights.\n")));
    fake.error = TraceError{TraceErrorKind::Failed, 1450};
    EXPECT_EQ(run({"--trace-test"}, fake.system()).second,
              "Windows would not start watching which files and how much network each app uses (error 1450).\n");
}

TEST(TraceTest, AFinishedTrace) {
    FakeTraceSystem fake;
    fake.counts.events = 12;
    // 1048576 bytes prints as 1.0 MB, but 1048575 prints as 1023 KB, so MB starts at exactly
    // 1048576; 10 and 1023 stay in bytes.
    add_file(fake.counts, 9, "\\Device\\HarddiskVolume3\\big.bin", 1048576, 0);
    add_file(fake.counts, 4, "\\Device\\HarddiskVolume3\\almost.bin", 1048575, 0);
    add_file(fake.counts, 4, "", 10, 1023);
    // The second field is printed as down: 2000000 / 1048576 is about 1.9 MB. The first, 100
    // bytes, prints as 0 MB up.
    fake.counts.network[5] = {100, 2000000, {}};
    fake.counts.network[6] = {0, 7, {}};
    const auto [code, text] = run({"--trace-test", "--pid", "77", "--seconds", "2"}, fake.system());
    EXPECT_EQ(code, 0);
    EXPECT_EQ(text,
              "Tracing for 2 seconds.\n"
              "12 events.\n"
              "Files, busiest first:\n"
              "  read     1.0 MB  written    0 bytes  C:\\big.bin\n"
              "  read    1023 KB  written    0 bytes  C:\\almost.bin\n"
              "  read   10 bytes  written 1023 bytes  Files it opened before Varnoke started watching\n"
              "Network by process, busiest first:\n"
              "  process      5: 1.9 MB down, 0 MB up\n"
              "  process      6: 0 MB down, 0 MB up\n"
              "No session is left running.\n");
    // Calls run in this order: start with the pid, wait for the given seconds, the session's stop,
    // then a stop by name as a final check.
    EXPECT_EQ(fake.log, (std::vector<std::string>{"start Varnoke trace 321 pid 77", "wait 2", "stop Varnoke trace 321",
                                                  "stop again Varnoke trace 321"}));
    fake.still_running = true;
    EXPECT_TRUE(run({"--trace-test"}, fake.system()).second.ends_with("A session was still running and is now stopped.\n"));
}

// With 20 files of 1 to 20 bytes and 20 processes, only the 15 busiest files (f6 to f20) and the
// 10 busiest processes (11 to 20) are printed.
TEST(TraceTest, OnlyTheBusiestRows) {
    TraceCounts counts;
    for (uint32_t i = 1; i <= 20; ++i) {
        add_file(counts, 1, "\\f" + std::to_string(i), i, 0);
        counts.network[i] = {i, i, {}};
    }
    const std::string text = trace_test_report(counts, {});
    EXPECT_NE(text.find("\\f6\n"), std::string::npos);
    EXPECT_EQ(text.find("\\f5\n"), std::string::npos);
    EXPECT_NE(text.find("process     11:"), std::string::npos);
    EXPECT_EQ(text.find("process     10:"), std::string::npos);
    // Empty counts still print 0 events and both headings.
    EXPECT_EQ(trace_test_report({}, {}), "0 events.\nFiles, busiest first:\nNetwork by process, busiest first:\n");
}

TEST(TraceTest, ThisSystemCannotTrace) {
    testing::internal::CaptureStdout();
    // No system is passed, so the platform's real tracing is tried; both platforms exit with 1 but
    // print different text.
    const int code = run_trace_test({"--trace-test", "--seconds", "1"});
    const std::string text = testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, 1);
#ifdef _WIN32
    // Wine starts the session, then refuses to open it to an elevated process.
    EXPECT_EQ(text, "Windows would not start watching which files and how much network each app uses (error 5).\n");
#else
    // Linux has no event tracing: it says so instead of giving Windows' error.
    EXPECT_EQ(text, "Varnoke watches which files and how much network each app uses through Windows' event tracing, "
                    "which this system does not have.\n");
#endif
}
