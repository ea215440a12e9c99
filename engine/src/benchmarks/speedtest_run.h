#pragma once
// One whole internet speed test on the calling thread: the servers, the idle delay, the
// download and the upload, with fallbacks from one service to the next.

#include <atomic>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "benchmarks/speedtest_phase.h"
#include "benchmarks/speedtest_services.h"

class SpeedSession;

// The raw outcome of a run; speed_statistics turns it into figures.
struct SpeedRun {
    PhaseResult download;  // empty when it never ran
    PhaseResult upload;
    std::vector<double> delays;  // idle delays in ms, at most 15
    std::vector<std::string> places;
    std::optional<std::string> download_service;  // "fast", a location code, or none for the given host
    std::optional<std::string> upload_service;
    bool stopped = false;
};

// A run that failed before any transfer: the host that was tried and the error text.
struct SpeedFailure {
    std::string host;
    std::string text;
};

using SpeedOutcome = std::variant<SpeedRun, SpeedFailure>;

// Where and how long a run measures; the program uses the defaults.
struct SpeedConfig {
    SpeedEndpoints endpoints = speed_endpoints();
    PhaseLimits limits;
};

// Returns once every thread it started has ended.
SpeedOutcome run_speed_test(const SpeedOptions& options, const std::atomic<bool>& stop, const SpeedProgressSink& sink,
                            const SpeedConfig& config = {});

// One delay in ms: the time to the answer's status less the server's own time, on an open session.
// The body is drained with a cap of 64 KiB and the stop check.
struct DelayProbe {
    double ms = 0;
};
std::variant<DelayProbe, std::string> latency_probe(SpeedSession& session, const std::string& path,
                                                    const std::atomic<bool>& stop);

// The servers of the site's list, or none when any step fails.
std::vector<SpeedServer> discover_servers(const SpeedEndpoints& endpoints);

// One file-server location's round trip in ms, or its error text.
std::variant<DelayProbe, std::string> hetzner_latency(const std::string& code, const SpeedEndpoints& endpoints,
                                                      const std::atomic<bool>& stop);

// The quickest file-server location by round trip, probed on six threads, or none.
std::optional<std::string> choose_location(const SpeedEndpoints& endpoints, const std::atomic<bool>& stop);
