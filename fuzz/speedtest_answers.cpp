// The speed-test services' answers, fed any text: a script path, a token, servers and server
// times that come out keep the forms the client relies on.
#include "benchmarks/speedtest_services.h"

#include <cmath>
#include <string>

#include "fuzz_check.h"

namespace {

bool plain(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text = fuzz_text(data, size);
    if (const auto path = script_path_in(text)) {
        fuzz_check(path->starts_with("/app-") && path->ends_with(".js") && path->size() <= 64, "a script path");
    }
    if (const auto token = token_in(text)) {
        fuzz_check(!token->empty() && token->size() <= 128, "a token's length");
        for (char c : *token) fuzz_check(plain(c), "a token of letters and digits");
    }
    const auto servers = servers_in(text, ".nflxvideo.net");
    fuzz_check(servers.size() <= 4, "at most four servers");
    for (size_t i = 0; i < servers.size(); ++i) {
        fuzz_check(servers[i].host.ends_with(".nflxvideo.net") && servers[i].host.size() >= 14, "a server's host");
        fuzz_check(!servers[i].query.empty(), "a server's query");
        for (size_t j = 0; j < i; ++j) fuzz_check(servers[j].host != servers[i].host, "hosts differ");
    }
    for (double d : server_timing_durations(text)) fuzz_check(std::isfinite(d) && d >= 0, "a usable duration");
    return 0;
}
