#pragma once
// The outside services of the internet speed test: where they are, how they are named to the
// user, and the pure reading of their answers (home page, script, server list, timing header).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Where the services live. The program uses speed_endpoints(); tests point every host at
// loopback and pick another port.
struct SpeedEndpoints {
    std::string site_host;        // the speed-test site: home page and script
    std::string api_host;         // the site's API, which lists the servers
    std::string service_domain;   // every listed server's host ends with it
    std::string location_suffix;  // a location code and this give a file server's host
    std::string default_host;     // the given host when none is named
    uint16_t port = 443;
};

const SpeedEndpoints& speed_endpoints();

// How long and how much a transfer phase may run; the program uses the defaults.
struct PhaseLimits {
    double seconds = 60;
    uint64_t download_budget = 8ULL << 30;
    uint64_t upload_budget = 2ULL << 30;
};

// What a test is run against: the given host, and whether it is the default one (only then
// are the other services tried).
struct SpeedOptions {
    std::string host;
    bool default_host = false;
};

// A given host as written: "name", "name:port" or "[address]:port" (a bare IPv6 address keeps its
// colons). The port is `fallback` when none is written or it is not a port number.
struct HostAndPort {
    std::string host;
    uint16_t port = 443;
    bool operator==(const HostAndPort&) const = default;
};
HostAndPort split_host_port(std::string_view text, uint16_t fallback);

// SpeedOptions for a given host text.
SpeedOptions speed_options_for(const std::string& host, const SpeedEndpoints& endpoints);

// One server of the site's list.
struct SpeedServer {
    std::string host;
    std::string query;  // the part of its address after "?"
    std::string city;
    bool operator==(const SpeedServer&) const = default;
};

struct HetznerLocation {
    std::string_view code;
    std::string_view place;
};

// The six file-server locations, in the order they are probed and preferred.
extern const HetznerLocation hetzner_locations[6];

// The place name of a location code (exact match), or none.
std::optional<std::string_view> hetzner_location_name(std::string_view code);

// "Netflix's fast.com servers", "Cloudflare's speed test", "Hetzner's test files".
extern const std::string_view netflix_label;
extern const std::string_view given_host_label;
extern const std::string_view file_servers_label;

// The script path named by the site's home page: the first "/app-" run of letters, digits and
// "-./_" that ends with ".js" and has at most 64 bytes; none when no run does.
std::optional<std::string> script_path_in(std::string_view page);

// The access token in the script: after `token:"` up to the next quote; 1 to 128 ASCII letters
// and digits, or none.
std::optional<std::string> token_in(std::string_view script);

// The API path that lists the servers for a token.
std::string server_list_path(std::string_view token);

// The servers of the API's answer whose address is acceptable, in its order, at most four.
std::vector<SpeedServer> servers_in(std::string_view answer, std::string_view service_domain);

// A word with its first character upper-cased and the rest lower-cased.
std::string title_case_word(std::string_view word);

// The "dur=" values of a Server-Timing header text, one per entry that has a usable one.
std::vector<double> server_timing_durations(std::string_view text);

// A decimal number, white space around it trimmed, when it is finite and not negative (-0 is 0).
std::optional<double> parse_figure(std::string_view text);

// The index of the quickest probe time (none for a failed probe); the earlier wins a tie.
std::optional<size_t> quickest_location(const std::vector<std::optional<double>>& times);
