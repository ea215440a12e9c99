/*
 * Runs a whole speed test on the calling thread. It first asks the site for a server list, then
 * measures the idle delay over one reused session, then runs the download and upload phases
 * through run_transfer_phase. Each phase tries the listed servers first. Downloads then try the
 * file-server location with the quickest round trip, and finally the given host. The first result
 * that moved bytes, or that was stopped, is kept. Progress goes to the sink; during the delay
 * phase its fraction rises with each delay sample.
 */
#include "benchmarks/speedtest_run.h"

#include <chrono>
#include <thread>

#include <fmt/format.h>

#include "base/text.h"
#include "sys/speedtest.h"
#include "sys/thread_name.h"

namespace {

using Clock = std::chrono::steady_clock;

// Passed to drain_response as the body limit, so a probe's answer is read at most this far.
constexpr uint64_t probe_body_cap = 64 * 1024;

double ms_since(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

// Drains a probe's answer: at most 64 KiB, and the stop flag ends it.
std::optional<std::string> drain_probe(SpeedRequest& request, std::vector<char>& buffer, const std::atomic<bool>& stop) {
    // A drain that reports false is turned into the platform's text for a fixed WinHTTP error
    // code. Callers therefore always get an error string.
    Result<bool> drained =
        drain_response(request, buffer.data(), buffer.size(), [&stop] { return stop.load(); }, probe_body_cap);
    if (!drained) return drained.error().message;
    if (!*drained) return winhttp_error_text(12017);
    return std::nullopt;
}

}  // namespace

// Timing starts after the request is opened and stops at the status, so the body is not counted.
// Server-Timing durations are summed and subtracted only when their sum is smaller than the
// measured time. Example: 40 ms measured and 12 ms server time gives 28; 50 ms server time keeps
// 40. The body is still drained before returning, so the session can carry the next probe.
std::variant<DelayProbe, std::string> latency_probe(SpeedSession& session, const std::string& path,
                                                    const std::atomic<bool>& stop) {
    Result<SpeedRequest> request = open_speed_request(session, "GET", path);
    if (!request) return request.error().message;
    const Clock::time_point start = Clock::now();
    if (Result<void> sent = send_speed_request(*request, false, 0); !sent) return sent.error().message;
    Result<uint32_t> status = receive_status(*request);
    if (!status) return status.error().message;
    const double measured = ms_since(start);
    if (*status != 200) return fmt::format("the service answered {}", *status);
    std::string joined;
    for (const std::string& value : server_timing_values(*request)) {
        if (!joined.empty()) joined += ", ";
        joined += valid_utf8(truncate_chars(value, 1024));
    }
    double server = 0;
    for (double d : server_timing_durations(joined)) server += d;
    std::vector<char> buffer(16 * 1024, '\0');
    if (auto failed = drain_probe(*request, buffer, stop)) return *failed;
    return DelayProbe{server < measured ? measured - server : measured};
}

// Three chained fetches: the main page (4 MiB cap) gives a script path, the script gives a token,
// and the token builds the list request (256 KiB cap). If any step fails, the list is empty, and
// run_speed_test then uses no listed servers.
std::vector<SpeedServer> discover_servers(const SpeedEndpoints& endpoints) {
    Result<std::string> page = get_capped(endpoints.site_host, endpoints.port, "/", 4 << 20);
    if (!page) return {};
    const std::optional<std::string> script_path = script_path_in(valid_utf8(*page));
    if (!script_path) return {};
    Result<std::string> script = get_capped(endpoints.site_host, endpoints.port, *script_path, 4 << 20);
    if (!script) return {};
    const std::optional<std::string> token = token_in(valid_utf8(*script));
    if (!token) return {};
    Result<std::string> answer = get_capped(endpoints.api_host, endpoints.port, server_list_path(*token), 256 << 10);
    if (!answer) return {};
    return servers_in(valid_utf8(*answer), endpoints.service_domain);
}

namespace {

// One GET of the first byte of the location's file, drained.
std::optional<std::string> probe_file_server(SpeedSession& session, std::vector<char>& buffer, const std::atomic<bool>& stop) {
    // Asks for one byte, so only 206 counts as success; a 200 means the range was ignored and is
    // reported as a failure.
    Result<SpeedRequest> request = open_speed_request(session, "GET", "/10GB.bin");
    if (!request) return request.error().message;
    if (Result<void> sent = send_speed_request(*request, true, 1); !sent) return sent.error().message;
    Result<uint32_t> status = receive_status(*request);
    if (!status) return status.error().message;
    if (*status != 206) return fmt::format("the service answered {}", *status);
    return drain_probe(*request, buffer, stop);
}

}  // namespace

// Two probes share one session. The first absorbs connection setup and is not timed; the second,
// drain included, is the result. Both timeouts are 3 s.
std::variant<DelayProbe, std::string> hetzner_latency(const std::string& code, const SpeedEndpoints& endpoints,
                                                      const std::atomic<bool>& stop) {
    Result<SpeedSession> session = open_speed_session(code + endpoints.location_suffix, endpoints.port, 3'000, 3'000);
    if (!session) return session.error().message;
    std::vector<char> buffer(1024, '\0');
    if (auto failed = probe_file_server(*session, buffer, stop)) return *failed;
    const Clock::time_point start = Clock::now();
    if (auto failed = probe_file_server(*session, buffer, stop)) return *failed;
    return DelayProbe{ms_since(start)};
}

// Each thread writes only its own slot of times. A failed probe leaves its slot none, and so does
// a thread that could not be started, because its system_error is swallowed. All threads are
// joined before times is read.
std::optional<std::string> choose_location(const SpeedEndpoints& endpoints, const std::atomic<bool>& stop) {
    std::vector<std::optional<double>> times(std::size(hetzner_locations));
    std::vector<std::thread> threads;
    for (size_t i = 0; i < times.size(); ++i) {
        try {
            threads.emplace_back([&, i] {
                set_thread_name(fmt::format("speed-test-{}", hetzner_locations[i].code));
                auto probe = hetzner_latency(std::string(hetzner_locations[i].code), endpoints, stop);
                if (const auto* ok = std::get_if<DelayProbe>(&probe)) times[i] = ok->ms;
            });
        } catch (const std::system_error&) {
        }
    }
    for (std::thread& t : threads) t.join();
    const std::optional<size_t> best = quickest_location(times);
    if (!best) return std::nullopt;
    return std::string(hetzner_locations[*best].code);
}

namespace {

// Used both for the progress total and to decide whether a service delivered anything.
uint64_t bytes_of(const PhaseResult& phase) {
    uint64_t total = 0;
    for (const WorkerResult& w : phase.workers) total += w.bytes;
    return total;
}

struct DelayTarget {
    std::string host;
    std::string path;
};

// The open session of the delay target after its first probe, or the failure's text.
std::variant<SpeedSession, std::string> open_delay_target(const DelayTarget& target, uint16_t port,
                                                          const std::atomic<bool>& stop) {
    Result<SpeedSession> session = open_speed_session(target.host, port, 10'000, 10'000);
    if (!session) return session.error().message;
    auto first = latency_probe(*session, target.path, stop);
    if (const auto* failed = std::get_if<std::string>(&first)) return *failed;
    return std::move(*session);
}

// Listed-server tasks go round robin. For example, 8 tasks over 3 servers use servers
// 0,1,2,0,1,2,0,1. That branch needs a non-empty list, which the caller ensures by checking
// servers.empty(). Other kinds all use host.
std::vector<WorkerTask> tasks_for(ServiceKind kind, size_t count, const std::vector<SpeedServer>& servers,
                                  const std::string& host) {
    std::vector<WorkerTask> tasks;
    for (size_t i = 0; i < count; ++i) {
        if (kind == ServiceKind::Netflix)
            tasks.push_back({kind, servers[i % servers.size()].query, servers[i % servers.size()].host});
        else
            tasks.push_back({kind, {}, host});
    }
    return tasks;
}

}  // namespace

SpeedOutcome run_speed_test(const SpeedOptions& options, const std::atomic<bool>& stop, const SpeedProgressSink& sink,
                            const SpeedConfig& config) {
    const SpeedEndpoints& endpoints = config.endpoints;
    SpeedRun run;
    sink({0, 0, 0, 0});
    std::vector<SpeedServer> servers;
    // Without default_host, nothing is discovered, and every step uses the given host.
    if (options.default_host) servers = discover_servers(endpoints);

    // The delay is measured on the first listed server, else on the given host; a failure to reach
    // it ends the run, so the user hears of it instead of a slower fallback.
    const HostAndPort given = split_host_port(options.host, endpoints.port);
    // The given port applies only to the given host; listed servers use endpoints.port.
    const DelayTarget target = servers.empty()
                                   ? DelayTarget{given.host, "/__down?bytes=0"}
                                   : DelayTarget{servers[0].host, fmt::format("/speedtest/range/0-0?{}", servers[0].query)};
    std::variant<SpeedSession, std::string> opened =
        open_delay_target(target, servers.empty() ? given.port : endpoints.port, stop);
    // Stop is checked before failure, so a stop during the open reports a stopped run, not a
    // failure.
    if (stop.load()) {
        run.stopped = true;
        return run;
    }
    // The failure names the server that was tried: a listed one, or the host as it was given.
    if (const auto* failed = std::get_if<std::string>(&opened))
        return SpeedFailure{servers.empty() ? options.host : target.host, *failed};
    SpeedSession& session = std::get<SpeedSession>(opened);
    const std::string& delay_path = target.path;

    int failures = 0;
    // At most 15 delays are taken. The failure count is never reset, so 3 failed probes in total
    // end the loop. After 6 delays, the fraction is 0.4.
    while (run.delays.size() < 15 && failures < 3) {
        if (stop.load()) {
            run.stopped = true;
            return run;
        }
        auto probe = latency_probe(session, delay_path, stop);
        if (const auto* ok = std::get_if<DelayProbe>(&probe)) {
            run.delays.push_back(ok->ms);
            sink({ok->ms, 0, static_cast<float>(run.delays.size()) / 15.0f, 0});
        } else {
            ++failures;
        }
    }
    // Replacing the variant destroys the session, closing the delay connection before the
    // transfers start.
    opened = std::string();

    for (SpeedPhase phase : {SpeedPhase{1}, SpeedPhase{2}}) {
        if (stop.load()) {
            run.stopped = true;
            return run;
        }
        // The download's bytes are counted before the upload, so upload progress continues from
        // the download total.
        const uint64_t so_far = bytes_of(run.download) + bytes_of(run.upload);
        sink({0, so_far, 0, phase});
        PhaseResult& kept = phase == 1 ? run.download : run.upload;
        std::optional<std::string>& service = phase == 1 ? run.download_service : run.upload_service;
        auto run_phase = [&](ServiceKind kind, size_t count, const std::string& host, uint16_t port) {
            return run_transfer_phase(tasks_for(kind, count, servers, host), phase, stop, so_far, sink, config.limits,
                                      port);
        };
        if (!servers.empty()) {
            // The download uses 8 connections and the upload 4.
            PhaseResult result = run_phase(ServiceKind::Netflix, phase == 1 ? 8 : 4, {}, endpoints.port);
            // A stopped result is also kept, so a stop does not fall through to the next service.
            // places lists every server's city, not only the ones used.
            if (bytes_of(result) > 0 || stop.load()) {
                kept = std::move(result);
                service = "fast";
                run.places.clear();
                for (const SpeedServer& s : servers) run.places.push_back(s.city);
                continue;
            }
            // Resets the phase's progress to zero before the fallback starts.
            sink({0, so_far, 0, phase});
        }
        // The location fallback is for downloads with the default host only; uploads go straight
        // to the given host.
        if (phase == 1 && options.default_host) {
            if (const std::optional<std::string> code = choose_location(endpoints, stop)) {
                PhaseResult result =
                    run_phase(ServiceKind::Hetzner, 2, *code + endpoints.location_suffix, endpoints.port);
                if (bytes_of(result) > 0 || stop.load()) {
                    kept = std::move(result);
                    service = *code;
                    continue;
                }
                sink({0, so_far, 0, phase});
            }
        }
        // The last resort is kept whatever it moved, and service stays unset, which marks the
        // given host.
        kept = run_phase(ServiceKind::GivenHost, 4, given.host, given.port);
    }
    // Reflects the flag at the end, even when every phase ran to its end.
    run.stopped = stop.load();
    return run;
}
