/*
 * Tests start_trace_session against a scripted FakeTrace. Each injected call appends a line to a
 * log, so a test can compare the exact order of start, provider enables, open and thread start,
 * and the cleanup that follows a failure. Answers come from queues, the start handle is always 42
 * and the opened handle 7, and the consumer body is stored so a test can run it by hand. The cases
 * cover successful starts, each failure and the error kind it maps to, ownership of the shared
 * state, a single stop, error texts, and a start on the machine running the tests.
 */
#include "activity/trace_session.h"

#include <gtest/gtest.h>

#include <deque>

namespace {

// Windows' trace calls as a script: each call is logged, and answers come from queues.
struct FakeTrace {
    std::vector<std::string> log;
    // Answers are taken from the front; an empty queue answers 0, which the cases treat as
    // success.
    std::deque<uint32_t> start_answers;
    std::deque<uint32_t> enable_answers;  // one per enable call, 0 once empty
    uint32_t stop_answer = 0;
    uint32_t open_error = 0;  // non-zero: OpenTraceW fails with it
    bool thread_starts = true;
    TraceSink* sink = nullptr;
    std::function<void()> consumer;  // the thread's body, run by hand

    TraceCalls calls() {
        TraceCalls c;
        // Every start sets the handle to 42, so the enable lines show which handle was used.
        c.start = [this](const std::string& name, TraceHandle& handle) {
            log.push_back("start " + name);
            handle = 42;
            return next(start_answers);
        };
        c.enable = [this](TraceHandle handle, TraceProvider provider, uint32_t control,
                          const std::vector<uint32_t>* pids) {
            // A control equal to trace_capture_state is logged as "state" and any other as
            // "enable". A non-null pid list appends " filter" and the ids.
            std::string line = std::string(provider == TraceProvider::File ? "file" : "network") +
                               (control == trace_capture_state ? " state" : " enable") + " " + std::to_string(handle);
            if (pids) {
                line += " filter";
                for (const uint32_t pid : *pids) line += " " + std::to_string(pid);
            }
            log.push_back(line);
            return next(enable_answers);
        };
        c.stop = [this](const std::string& name) {
            log.push_back("stop " + name);
            return stop_answer;
        };
        c.open = [this](const std::string& name, TraceSink* s, uint32_t& error) -> std::optional<TraceHandle> {
            log.push_back("open " + name);
            sink = s;
            if (open_error) {
                error = open_error;
                return std::nullopt;
            }
            return 7;
        };
        c.process = [this](TraceHandle handle) { log.push_back("process " + std::to_string(handle)); };
        c.close = [this](TraceHandle handle) { log.push_back("close " + std::to_string(handle)); };
        c.start_thread = [this](std::function<void()> body) {
            log.push_back("thread");
            // When thread_starts is false, the body is dropped and the start reports failure.
            if (thread_starts) consumer = std::move(body);
            return thread_starts;
        };
        return c;
    }

    static uint32_t next(std::deque<uint32_t>& answers) {
        if (answers.empty()) return 0;
        const uint32_t a = answers.front();
        answers.pop_front();
        return a;
    }
};

using Log = std::vector<std::string>;

// Options are {pids, file provider, network provider}, as the false/true cases show; this one
// watches files only.
TraceOptions files_of(std::optional<std::vector<uint32_t>> pids) { return {std::move(pids), true, false}; }

}  // namespace

TEST(TraceSessionStart, StepsOfAStart) {
    struct Case {
        const char* what;
        TraceOptions options;
        std::deque<uint32_t> starts;
        std::deque<uint32_t> enables;
        Log expected;
    };
    const std::vector<uint32_t> eight = {1, 2, 3, 4, 5, 6, 7, 8};
    const std::vector<uint32_t> nine = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // An id list reaches the provider only when it has 1 to 8 ids; nine ids, an empty list or no
    // list enable it unfiltered. A filter refused with 87 is retried unfiltered, and the reply to
    // the state request is not checked. A start answered with 183 stops the leftover session by
    // name and starts again.
    const Case cases[] = {
        {"eight ids are filtered by Windows", files_of(eight), {}, {},
         {"start s", "file enable 42 filter 1 2 3 4 5 6 7 8", "file state 42", "open s", "thread"}},
        {"nine ids are not", files_of(nine), {}, {}, {"start s", "file enable 42", "file state 42", "open s", "thread"}},
        {"an empty list is not", files_of(std::vector<uint32_t>{}), {}, {},
         {"start s", "file enable 42", "file state 42", "open s", "thread"}},
        {"every process", files_of(std::nullopt), {}, {}, {"start s", "file enable 42", "file state 42", "open s", "thread"}},
        {"a refused filter falls back", files_of(std::vector<uint32_t>{3}), {}, {87},
         {"start s", "file enable 42 filter 3", "file enable 42", "file state 42", "open s", "thread"}},
        {"the state request's answer is ignored", files_of(std::nullopt), {}, {0, 5},
         {"start s", "file enable 42", "file state 42", "open s", "thread"}},
        {"network only", {std::nullopt, false, true}, {}, {}, {"start s", "network enable 42", "open s", "thread"}},
        {"nothing to watch", {std::nullopt, false, false}, {}, {}, {"start s", "open s", "thread"}},
        {"a leftover session is stopped first", {std::nullopt, false, false}, {183, 0}, {},
         {"start s", "stop s", "start s", "open s", "thread"}},
    };
    for (const Case& c : cases) {
        FakeTrace fake;
        fake.start_answers = c.starts;
        fake.enable_answers = c.enables;
        // The last argument marks the process as not elevated.
        TraceStart started = start_trace_session("s", c.options, fake.calls(), false);
        ASSERT_TRUE(std::holds_alternative<TraceSession>(started)) << c.what;
        EXPECT_EQ(fake.log, c.expected) << c.what;
        EXPECT_TRUE(std::get<TraceSession>(started).active());
    }
}

TEST(TraceSessionStart, FailuresLeaveNoSession) {
    struct Case {
        const char* what;
        TraceOptions options;
        std::deque<uint32_t> starts;
        std::deque<uint32_t> enables;
        uint32_t open_error;
        bool thread_starts;
        bool elevated;
        TraceError expected;
        Log log;
    };
    const TraceOptions both = {std::nullopt, true, true};
    const TraceError admin = {TraceErrorKind::NeedsAdmin, 5};
    const TraceError denied = {TraceErrorKind::Failed, 5};
    // Status 5 maps to NeedsAdmin when not elevated and to Failed when elevated; other codes
    // become Failed with that code. A second 183 after the retry is a plain failure. Once started,
    // every failure ends with a stop, and a failed thread start also closes handle 7 first and
    // reports code 0.
    const Case cases[] = {
        {"start refused", both, {5}, {}, 0, true, false, admin, {"start s"}},
        {"start refused while elevated", both, {5}, {}, 0, true, true, denied, {"start s"}},
        {"start fails", both, {1450}, {}, 0, true, false, {TraceErrorKind::Failed, 1450}, {"start s"}},
        {"a second leftover answer", both, {183, 183}, {}, 0, true, false, {TraceErrorKind::Failed, 183},
         {"start s", "stop s", "start s"}},
        {"file provider refused", both, {}, {5}, 0, true, false, admin, {"start s", "file enable 42", "stop s"}},
        {"file provider refused while elevated", both, {}, {5}, 0, true, true, denied,
         {"start s", "file enable 42", "stop s"}},
        {"filtered and unfiltered refused", files_of(std::vector<uint32_t>{4}), {}, {87, 87}, 0, true, false,
         {TraceErrorKind::Failed, 87}, {"start s", "file enable 42 filter 4", "file enable 42", "stop s"}},
        {"network provider refused", both, {}, {0, 0, 5}, 0, true, false, admin,
         {"start s", "file enable 42", "file state 42", "network enable 42", "stop s"}},
        {"open refused (Wine, elevated)", both, {}, {}, 5, true, true, denied,
         {"start s", "file enable 42", "file state 42", "network enable 42", "open s", "stop s"}},
        {"open refused", both, {}, {}, 5, true, false, admin,
         {"start s", "file enable 42", "file state 42", "network enable 42", "open s", "stop s"}},
        {"no thread", {std::nullopt, false, false}, {}, {}, 0, false, true, {TraceErrorKind::Failed, 0},
         {"start s", "open s", "thread", "close 7", "stop s"}},
    };
    for (const Case& c : cases) {
        FakeTrace fake;
        fake.start_answers = c.starts;
        fake.enable_answers = c.enables;
        fake.open_error = c.open_error;
        fake.thread_starts = c.thread_starts;
        const TraceStart started = start_trace_session("s", c.options, fake.calls(), c.elevated);
        ASSERT_TRUE(std::holds_alternative<TraceError>(started)) << c.what;
        EXPECT_EQ(std::get<TraceError>(started), c.expected) << c.what;
        EXPECT_EQ(fake.log, c.log) << c.what;
    }
}

TEST(TraceSessionStart, ConsumerThreadProcessesClosesAndLetsGo) {
    FakeTrace fake;
    TraceStart started = start_trace_session("s", {std::vector<uint32_t>{1}, true, false}, fake.calls(), true);
    auto& session = std::get<TraceSession>(started);
    ASSERT_TRUE(fake.consumer);
    // The stored body holds the second reference, and the count is checked again only after the
    // body has run and been dropped.
    EXPECT_EQ(session.shared().use_count(), 2);  // the session and the consumer
    // The pid list becomes the in-process filter as well, even though this one-id list was also
    // passed to the provider.
    EXPECT_TRUE(session.shared()->state.pid_filter->contains(1));
    fake.consumer();
    fake.consumer = nullptr;
    EXPECT_EQ(session.shared().use_count(), 1);
    // Running the body processes the opened handle 7 and then closes it.
    EXPECT_EQ(Log(fake.log.end() - 2, fake.log.end()), (Log{"process 7", "close 7"}));
}

TEST(TraceSessionStart, SessionIsStoppedExactlyOnce) {
    FakeTrace fake;
    {
        TraceStart started = start_trace_session("s", {}, fake.calls(), true);
        // The move leaves one owner, so destroying both objects must produce a single stop.
        TraceSession moved = std::move(std::get<TraceSession>(started));
        fake.log.clear();
    }
    EXPECT_EQ(fake.log, Log{"stop s"});

    fake.log.clear();
    {
        TraceStart started = start_trace_session("s", {}, fake.calls(), true);
        fake.log.clear();
        fake.stop_answer = 4201;  // ERROR_WMI_INSTANCE_NOT_FOUND
        // A failed stop still marks the session inactive, and its destructor does not stop it
        // again.
        EXPECT_FALSE(std::get<TraceSession>(started).stop());
        EXPECT_FALSE(std::get<TraceSession>(started).active());
    }
    EXPECT_EQ(fake.log, Log{"stop s"});
    // stop_trace_session reports whether the stop by name answered 0.
    EXPECT_FALSE(stop_trace_session("none", fake.calls()));
    fake.stop_answer = 0;
    EXPECT_TRUE(stop_trace_session("none", fake.calls()));
}

TEST(TraceSessionStart, ErrorTexts) {
    EXPECT_EQ(trace_error_text({TraceErrorKind::Failed, 50}, "this"), "Windows would not start watching this (error 50).");
    EXPECT_EQ(trace_error_text({TraceErrorKind::NeedsAdmin, 5}, "this"),
              "Windows shows this only to administrators. Varnoke is running without administrator rights.");
    EXPECT_EQ(trace_session_name("Varnoke trace", 1234), "Varnoke trace 1234");
}

TEST(TraceSessionStart, ThisSystemRefusesOrHasNoTracing) {
    // Uses the default calls. On a non-Windows build, tracing is reported as absent with code 0.
    const TraceStart started = start_trace_session("Varnoke trace test", {std::nullopt, true, true});
    ASSERT_TRUE(std::holds_alternative<TraceError>(started));
#ifdef _WIN32
    // Wine: StartTraceW pretends, OpenTraceW refuses an elevated process.
    EXPECT_EQ(std::get<TraceError>(started).code, 5u);
#else
    EXPECT_EQ(std::get<TraceError>(started), (TraceError{TraceErrorKind::Absent, 0}));
    EXPECT_EQ(trace_error_text(std::get<TraceError>(started), "this"),
              "Varnoke watches this through Windows' event tracing, which this system does not have.");
#endif
}
