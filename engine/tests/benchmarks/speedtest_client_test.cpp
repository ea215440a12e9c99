// The speed test's HTTPS client, probes and transfer phases against a real HTTPS server on
// loopback (Linux; the Windows tree checks the parts that need no server).
#include "sys/speedtest.h"

#include <gtest/gtest.h>

#include "benchmarks/speedtest_figures.h"
#include "benchmarks/speedtest_run.h"

// Each code must map to its phrase under the Windows wording. Codes 12030/12031 and 12045/12175
// show that several codes can share one phrase. A code without a phrase falls back to "Windows
// error" plus the number, so 12157 and 0 both take that form.
TEST(SpeedClient, ErrorPhrases) {
    const struct {
        uint32_t code;
        std::string phrase;
    } cases[] = {
        {12002, "it did not answer in time"},
        {12007, "its address was not found. Is the PC online?"},
        {12017, "the test was stopped"},
        {12029, "the connection could not be made"},
        {12030, "the connection broke off"},
        {12031, "the connection broke off"},
        {12045, "its secure connection could not be checked"},
        {12175, "its secure connection could not be checked"},
        {12157, "Windows error 12157"},
        {0, "Windows error 0"},
    };
    // The code is streamed into the message so that a failing case names the entry that broke.
    for (const auto& c : cases) EXPECT_EQ(winhttp_error_text(c.code, OwnSystem::Windows), c.phrase) << c.code;
    // Linux's client gives the same codes; one without a phrase is no Windows error there.
    EXPECT_EQ(winhttp_error_text(12004, OwnSystem::Linux), "error 12004");
    // A code that has a phrase keeps it on Linux, so the two systems differ only in the fallback
    // wording.
    EXPECT_EQ(winhttp_error_text(12002, OwnSystem::Linux), "it did not answer in time");
}

// The .invalid top-level name is reserved and never resolves, so both the single request and the
// whole run fail at the name lookup.
TEST(SpeedClient, UnknownHost) {
    const Result<std::string> page = get_capped("nonexistent.invalid", speed_test_port, "/", 100);
    ASSERT_FALSE(page);
    EXPECT_EQ(page.error().message, "its address was not found. Is the PC online?");

    const std::atomic<bool> stop{false};
    std::vector<SpeedProgress> reports;
    // run_speed_test returns a variant: a SpeedRun when it measured, or a SpeedFailure carrying
    // the host it tried and the phrase.
    const SpeedOutcome outcome =
        run_speed_test({"nonexistent.invalid", false}, stop, [&](const SpeedProgress& p) { reports.push_back(p); });
    // std::get_if gives null when the outcome holds a SpeedRun, so ASSERT_TRUE ends the test
    // before failure is dereferenced.
    const auto* failure = std::get_if<SpeedFailure>(&outcome);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->host, "nonexistent.invalid");
    EXPECT_EQ(failure->text, "its address was not found. Is the PC online?");
    // The run's first report comes before anything is reached.
    EXPECT_EQ(reports, (std::vector<SpeedProgress>{{0, 0, 0, 0}}));
}

// The upload payload is fixed: 65,536 bytes, and its first eight bytes are pinned so that any
// change in how it is made shows up here.
TEST(SpeedClient, UploadPayload) {
    const std::string payload = upload_payload();
    ASSERT_EQ(payload.size(), 65'536u);
    const unsigned char first[] = {0xea, 0x1c, 0x58, 0xd8, 0x97, 0xbe, 0x9d, 0x50};
    // The cast to unsigned char stops bytes above 0x7f from comparing as negative chars against
    // the table.
    for (size_t i = 0; i < std::size(first); ++i) EXPECT_EQ(static_cast<unsigned char>(payload[i]), first[i]) << i;
}

#include "scratch_folder.h"
#ifndef _WIN32
#include "test_server.h"
#endif

namespace {

#ifdef _WIN32
// ctest starts the server before the tests and has the prefix trust its certificate.
class LoopbackServer {
public:
    // The port comes from a file named "port" in the folder that VARNOKE_SPEED_SERVER gives. When
    // that path comes back empty, port_ stays 0 and SetUp skips every loopback test.
    LoopbackServer() {
        const std::string path = file_in_folder_of("VARNOKE_SPEED_SERVER", "port");
        if (path.empty()) return;
        std::ifstream in = open_for_reading(path, std::ios::in);
        // If the file is missing or holds no number, the extraction leaves port at 0, which SetUp
        // treats as no server.
        int port = 0;
        in >> port;
        // The port is narrowed to uint16_t, so a value outside 0..65535 would wrap.
        port_ = static_cast<uint16_t>(port);
    }
    uint16_t port() const { return port_; }

private:
    uint16_t port_ = 0;
};
#else
class LoopbackServer {
public:
    // The server makes its own certificate in a scratch folder and starts the Python server on
    // that folder with it. It then points the speed test's CA file at the certificate, so the
    // client accepts localhost. If the certificate cannot be made, process_ stays empty, port()
    // returns 0 and SetUp's assert fails.
    LoopbackServer() {
        if (!make_localhost_certificate(folder_)) return;
        process_.emplace("speedtest_server.py", folder_.file("cert.pem"), folder_.file("key.pem"),
                         std::vector<std::string>{folder_.path()});
        set_speed_test_ca_file(folder_.file("cert.pem"));
    }
    // The CA file is cleared when the suite ends, so code run later stops trusting the scratch
    // certificate.
    ~LoopbackServer() { set_speed_test_ca_file(""); }
    uint16_t port() const { return process_ ? process_->port() : 0; }
    // served gives a path inside the folder the server serves. Tests write files there, such as
    // servers.json, which the server then returns.
    std::string served(std::string_view name) const { return folder_.file(name); }

private:
    ScratchFolder folder_;
    std::optional<TestServerProcess> process_;
};
#endif

// One server is shared by the whole suite: it is created once in SetUpTestSuite and deleted in
// TearDownTestSuite. Each test's settings therefore outlive it, and SetUp must reset them.
class SpeedLoopback : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new LoopbackServer; }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override {
#ifdef _WIN32
        if (server->port() == 0) GTEST_SKIP() << "VARNOKE_SPEED_SERVER is not set (ctest sets it)";
#endif
        ASSERT_NE(server->port(), 0);
        // The status, limit, limited and slow settings go back to 0 before every test, because
        // earlier tests change them through /__set on the shared server.
        ASSERT_TRUE(get("/__set?status=0&limit=0&limited=0&slow=0"));
    }

    // The default cap is 1 << 20 = 1,048,576 bytes, well above the control and status answers
    // fetched through this helper.
    Result<std::string> get(const std::string& path, uint64_t cap = 1 << 20) {
        return get_capped("localhost", server->port(), path, cap);
    }

    // Builds `workers` identical tasks aimed at localhost as a given host and runs one transfer
    // phase on the loopback port. Every progress report is appended to reports.
    PhaseResult phase(size_t workers, SpeedPhase code, PhaseLimits limits) {
        std::vector<WorkerTask> tasks(workers, WorkerTask{ServiceKind::GivenHost, {}, "localhost"});
        return run_transfer_phase(tasks, code, stop, 0, [this](const SpeedProgress& p) { reports.push_back(p); }, limits,
                                  server->port());
    }

    // Whole runs use short limits. In the order the phase tests show (seconds, download bytes,
    // upload bytes), these are 1 s, 20,000,000 and 5,000,000.
    SpeedConfig config() const {
        SpeedConfig c;
        c.endpoints.port = server->port();
        c.limits = {1.0, 20'000'000, 5'000'000};
        return c;
    }

    static LoopbackServer* server;
    // stop is per test and starts false; only the stop checks set it.
    std::atomic<bool> stop{false};
    std::vector<SpeedProgress> reports;
};

LoopbackServer* SpeedLoopback::server = nullptr;

}  // namespace

TEST_F(SpeedLoopback, CappedGets) {
    // An answer exactly at the 65,536-byte cap is accepted, while 65,537 bytes fails with the
    // oversize phrase, so the cap is inclusive.
    const Result<std::string> at_cap = get("/__down?bytes=65536", 65'536);
    ASSERT_TRUE(at_cap) << at_cap.error().message;
    EXPECT_EQ(at_cap->size(), 65'536u);
    const Result<std::string> over = get("/__down?bytes=65537", 65'536);
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().message, "an answer far larger than expected");
    // Redirects fail like a 404: 301 and 302 are not followed and give the same "the service
    // answered" phrase with their code.
    for (const std::string status : {"301", "302", "404"}) {
        const Result<std::string> moved = get("/__status/" + status);
        ASSERT_FALSE(moved);
        EXPECT_EQ(moved.error().message, "the service answered " + status);
    }
    // A port where nothing listens: the server's own port less one is unlikely to be in use.
    const Result<std::string> refused = get_capped("localhost", 1, "/", 100);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "the connection could not be made");
}

TEST_F(SpeedLoopback, RangedRequestAsksForTheFirstBytes) {
    Result<SpeedSession> session = open_speed_session("localhost", server->port(), 3'000, 3'000);
    ASSERT_TRUE(session);
    // Asks for 1 byte, then 1,000 bytes, of a large file. The server must answer 206, and reading
    // until a read returns 0 must yield exactly n bytes, at most 1,024 per read.
    for (uint64_t n : {uint64_t{1}, uint64_t{1000}}) {
        Result<SpeedRequest> request = open_speed_request(*session, "GET", "/10GB.bin");
        ASSERT_TRUE(request);
        // The true flag with n asks for a range of n bytes, which is why a 206 status is expected.
        ASSERT_TRUE(send_speed_request(*request, true, n));
        EXPECT_EQ(*receive_status(*request), 206u);
        std::vector<char> buffer(1024);
        uint64_t total = 0;
        for (;;) {
            const Result<uint64_t> got = read_speed_data(*request, buffer.data(), buffer.size());
            ASSERT_TRUE(got);
            if (*got == 0) break;
            EXPECT_LE(*got, 1024u);
            total += *got;
        }
        EXPECT_EQ(total, n);
    }
}

TEST_F(SpeedLoopback, DelayProbes) {
    Result<SpeedSession> session = open_speed_session("localhost", server->port(), 10'000, 10'000);
    ASSERT_TRUE(session);
    // ms returns the probe's milliseconds. When the probe gave a text instead of a DelayProbe, it
    // records a failure and returns -1.
    auto ms = [&](const std::string& path) {
        auto probe = latency_probe(*session, path, stop);
        if (auto* text = std::get_if<std::string>(&probe)) ADD_FAILURE() << *text;
        return std::get_if<DelayProbe>(&probe) ? std::get<DelayProbe>(probe).ms : -1.0;
    };
    const double plain = ms("/__down?bytes=0");
    EXPECT_GT(plain, 0);
    // Server times larger than the measured time leave it as measured.
    const double huge = ms("/__down?bytes=0&timing=a;dur=100000|b;desc=x;dur=5");
    EXPECT_GT(huge, 0);
    // Staying below 100,000 shows that the server's 100,000 ms entry was not taken as the delay.
    EXPECT_LT(huge, 100000);

    // An answer past 64 KiB, or a stop, ends the drain.
    auto over = latency_probe(*session, "/__down?bytes=65537", stop);
    ASSERT_TRUE(std::holds_alternative<std::string>(over));
    EXPECT_EQ(std::get<std::string>(over), "an answer far larger than expected");
    // A 429 ends the probe with the service-answered phrase rather than a delay.
    auto status = latency_probe(*session, "/__status/429", stop);
    EXPECT_EQ(std::get<std::string>(status), "the service answered 429");
    Result<SpeedSession> again = open_speed_session("localhost", server->port(), 10'000, 10'000);
    // stop is set before the probe on the new session starts, so the probe returns the stopped
    // phrase instead of measuring.
    stop = true;
    auto stopped = latency_probe(*again, "/__down?bytes=10", stop);
    EXPECT_EQ(std::get<std::string>(stopped), "the test was stopped");
}

// Wine never times out a server that stops answering: natively only.
#ifndef _WIN32
TEST_F(SpeedLoopback, SlowAnswerTimesOut) {
    // With slow=2 and this session's short limits, the 200 status still arrives, but the first
    // body read fails with the timeout phrase.
    ASSERT_TRUE(get("/__set?slow=2"));
    Result<SpeedSession> session = open_speed_session("localhost", server->port(), 1'000, 300);
    ASSERT_TRUE(session);
    Result<SpeedRequest> request = open_speed_request(*session, "GET", "/__down?bytes=10");
    ASSERT_TRUE(request);
    ASSERT_TRUE(send_speed_request(*request, false, 0));
    ASSERT_EQ(*receive_status(*request), 200u);
    std::vector<char> buffer(64);
    const Result<uint64_t> got = read_speed_data(*request, buffer.data(), buffer.size());
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().message, "it did not answer in time");
}
#endif

TEST_F(SpeedLoopback, RequestsGrowFourfold) {
    // A phase long enough that only its budget ends it.
    const PhaseResult p = phase(1, 1, {60.0, 2'100'000, 1});
    ASSERT_EQ(p.workers.size(), 1u);
    const WorkerResult& w = p.workers[0];
    EXPECT_EQ(w.error, std::nullopt);
    ASSERT_EQ(w.requests.size(), 3u);
    // Each record holds the bytes asked, the bytes moved and the status; all three moved their
    // full size with 200.
    EXPECT_EQ(w.requests[0], (RequestRecord{100'000, 100'000, 200}));
    EXPECT_EQ(w.requests[1], (RequestRecord{400'000, 400'000, 200}));
    EXPECT_EQ(w.requests[2], (RequestRecord{1'600'000, 1'600'000, 200}));
    EXPECT_EQ(w.bytes, 2'100'000u);
    EXPECT_EQ(w.largest_request, 1'600'000u);
    EXPECT_EQ(w.request_count, 3u);
    // The last sample falls before 60 s, so the budget ended the phase, not the time limit.
    EXPECT_LT(p.samples.back().seconds, 60.0);
    EXPECT_EQ(p.samples.back().bytes, 2'100'000u);
}

TEST_F(SpeedLoopback, BudgetAllClaimedSetsFinish) {
    // Answers wait half a second, so the first worker to finish finds the rest claimed by the other.
    ASSERT_TRUE(get("/__set?slow=0.5"));
    // Two workers share a 150,000-byte budget, and their first requests together ask for all of
    // it. The phase counts as used up, with a finish time of at least the half-second wait.
    const PhaseResult p = phase(2, 1, {60.0, 150'000, 1});
    EXPECT_EQ(p.workers[0].requests.front().asked + p.workers[1].requests.front().asked, 150'000u);
    EXPECT_TRUE(p.budget_used_up);
    ASSERT_TRUE(p.has_finish);
    EXPECT_GE(p.finish_s, 0.5);
    EXPECT_LT(p.finish_s, 60.0);
    EXPECT_EQ(p.samples.back().bytes, 150'000u);
}

TEST_F(SpeedLoopback, TooManyRequestsEndsOneWorker) {
    ASSERT_TRUE(get("/__set?limit=50000&limited=1"));
    // The server is set to limit=50000 and limited=1, with four workers, 5 s and a 1ULL << 30 =
    // 1,073,741,824-byte budget.
    const PhaseResult p = phase(4, 1, {5.0, 1ULL << 30, 1});
    int refused = 0;
    // A worker that got 429 stops with that phrase, and its last record shows status 429 with 0
    // bytes moved.
    for (const WorkerResult& w : p.workers) {
        if (w.error) {
            EXPECT_EQ(*w.error, "the service answered 429");
            EXPECT_EQ(w.requests.back().status, 429u);
            EXPECT_EQ(w.requests.back().moved, 0u);
            ++refused;
        }
    }
    // Exactly one worker is refused, while the others go on past 1,000,000 bytes.
    EXPECT_EQ(refused, 1);
    EXPECT_GT(p.samples.back().bytes, 1'000'000u);
    EXPECT_FALSE(reports.empty());
}

TEST_F(SpeedLoopback, EveryWorkerFailing) {
    ASSERT_TRUE(get("/__set?status=503"));
    // With every answer forced to 503, all four workers end with that phrase. Nothing moves and
    // the phase ends well before 60 s, with neither a finish time nor a used-up budget.
    const PhaseResult p = phase(4, 1, {60.0, 30'000'000, 1});
    ASSERT_EQ(p.workers.size(), 4u);
    for (const WorkerResult& w : p.workers) EXPECT_EQ(w.error, "the service answered 503");
    EXPECT_EQ(p.samples.back().bytes, 0u);
    EXPECT_LT(p.samples.back().seconds, 60.0);
    EXPECT_FALSE(p.has_finish);
    EXPECT_FALSE(p.budget_used_up);
}

TEST_F(SpeedLoopback, UploadPhase) {
    // Phase code 2 is the upload, with a 1-byte download budget and a 3,000,000-byte upload
    // budget. Uploads also open at 100,000 bytes, and the workers' bytes add to exactly the
    // budget.
    const PhaseResult p = phase(2, 2, {60.0, 1, 3'000'000});
    uint64_t total = 0;
    for (const WorkerResult& w : p.workers) {
        EXPECT_EQ(w.error, std::nullopt);
        ASSERT_FALSE(w.requests.empty());
        EXPECT_EQ(w.requests[0], (RequestRecord{100'000, 100'000, 200}));
        total += w.bytes;
    }
    EXPECT_EQ(total, 3'000'000u);
    // Every report carries phase 2, so upload progress is never reported under another phase.
    for (const SpeedProgress& r : reports) EXPECT_EQ(r.phase, 2);
}

TEST_F(SpeedLoopback, WholeRunOnAGivenHost) {
    // A run on a given host yields 15 delays and four workers per transfer phase. It has no
    // download service or places, opens with the all-zero report and ends in phase 2.
    const SpeedOutcome outcome = run_speed_test({"localhost", false}, stop, [this](const SpeedProgress& p) { reports.push_back(p); },
                                                config());
    const SpeedRun* run = std::get_if<SpeedRun>(&outcome);
    ASSERT_TRUE(run);
    EXPECT_FALSE(run->stopped);
    EXPECT_EQ(run->delays.size(), 15u);
    EXPECT_EQ(run->download.workers.size(), 4u);
    EXPECT_EQ(run->upload.workers.size(), 4u);
    EXPECT_EQ(run->download_service, std::nullopt);
    EXPECT_TRUE(run->places.empty());
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.front(), (SpeedProgress{0, 0, 0, 0}));
    EXPECT_EQ(reports.back().phase, 2);
    // speed_statistics takes the run, a time, a link speed and a Wi-Fi flag. Its used figure must
    // equal the run's summed transfer bytes.
    const SpeedResult figures = speed_statistics(*run, 1, 0, false);
    EXPECT_TRUE(figures.down);
    EXPECT_TRUE(figures.up);
    EXPECT_EQ(figures.used, sum_transfer_bytes(*run));
    EXPECT_GT(figures.used, 0u);

    stop = true;
    // With stop already set, the run still returns a SpeedRun marked stopped, with no download
    // workers. If it fails instead, the streamed text shows why.
    const SpeedOutcome stopped = run_speed_test({"localhost", false}, stop, [](const SpeedProgress&) {}, config());
    ASSERT_TRUE(std::holds_alternative<SpeedRun>(stopped)) << std::get<SpeedFailure>(stopped).text;
    EXPECT_TRUE(std::get<SpeedRun>(stopped).stopped);
    EXPECT_TRUE(std::get<SpeedRun>(stopped).download.workers.empty());
}

#ifndef _WIN32
TEST_F(SpeedLoopback, ServerListThroughTheSite) {
    const std::string answer = R"([{"url":"https://ipv4-c001.nflxvideo.net/speedtest?a=1","location":{"city":"LYON"}}])";
    // printf writes the JSON into the served folder, so the server's list request returns it.
    ASSERT_TRUE(std::system(("printf '%s' '" + answer + "' > '" + server->served("servers.json") + "'").c_str()) == 0);
    SpeedEndpoints endpoints = config().endpoints;
    endpoints.site_host = endpoints.api_host = "localhost";
    endpoints.service_domain = ".nflxvideo.net";
    // Discovery keeps the URL's host, its query "a=1" and the city in title case ("LYON" becomes
    // "Lyon").
    EXPECT_EQ(discover_servers(endpoints), (std::vector<SpeedServer>{{"ipv4-c001.nflxvideo.net", "a=1", "Lyon"}}));
}

TEST_F(SpeedLoopback, AListedServerThatDoesNotAnswerEndsTheRun) {
    // The listed server's name is not on the test certificate; the given host would answer.
    const std::string answer = R"([{"url":"https://speedtest.localhost/speedtest?a=1","location":{"city":"LYON"}}])";
    ASSERT_TRUE(std::system(("printf '%s' '" + answer + "' > '" + server->served("servers.json") + "'").c_str()) == 0);
    SpeedConfig c = config();
    // All three endpoints point at localhost, and the ".localhost" domain lets the listed host's
    // name match.
    c.endpoints.site_host = c.endpoints.api_host = c.endpoints.default_host = "localhost";
    c.endpoints.service_domain = ".localhost";
    const SpeedOutcome outcome = run_speed_test({"localhost", true}, stop, [this](const SpeedProgress& p) { reports.push_back(p); }, c);
    const SpeedFailure* failure = std::get_if<SpeedFailure>(&outcome);
    ASSERT_TRUE(failure) << std::get<SpeedRun>(outcome).download.workers.size();
    EXPECT_EQ(failure->host, "speedtest.localhost");  // the server tried, not the given host
    EXPECT_FALSE(failure->text.empty());
    // Only the opening all-zero report was sent, so the run ended before any phase began.
    EXPECT_EQ(reports, (std::vector<SpeedProgress>{{0, 0, 0, 0}}));
}
#endif
