#pragma once
// The internet speed test's thin HTTPS client (Windows: WinHTTP; Linux: libcurl), also used by
// the sensor driver's download: one session holds one connection to one host; requests on it
// run one after the other. No redirects unless asked, no cookies, the system's proxy choice. Failures are short phrases about the service
// ("it did not answer in time") with the WinHTTP error code.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "sys/env.h"

// The port every session of the program uses; tests pass another.
constexpr uint16_t speed_test_port = 443;

class SpeedSession {
public:
    struct Handles;
    explicit SpeedSession(std::unique_ptr<Handles> handles);
    SpeedSession(SpeedSession&&) noexcept;
    SpeedSession& operator=(SpeedSession&&) noexcept;
    ~SpeedSession();
    Handles& handles() { return *handles_; }

private:
    std::unique_ptr<Handles> handles_;
};

class SpeedRequest {
public:
    struct Handles;
    explicit SpeedRequest(std::unique_ptr<Handles> handles);
    SpeedRequest(SpeedRequest&&) noexcept;
    SpeedRequest& operator=(SpeedRequest&&) noexcept;
    ~SpeedRequest();
    Handles& handles() { return *handles_; }

private:
    std::unique_ptr<Handles> handles_;
};

// A session to host on port, with one timeout for resolving and connecting and one for sending
// and receiving, in milliseconds; a send_ms other than 0 is the sending one instead (the Linux
// stand-in keeps one limit for both).
Result<SpeedSession> open_speed_session(const std::string& host, uint16_t port, uint32_t connect_ms,
                                        uint32_t transfer_ms, uint32_t send_ms = 0);

// A "GET" or "POST" request for path (with its query) on the session's connection.
Result<SpeedRequest> open_speed_request(SpeedSession& session, std::string_view verb, const std::string& path);

// Lets the request follow redirects as WinHTTP does by default (never from https to http);
// call before sending it.
void follow_redirects(SpeedRequest& request);

// The address the answer came from, after any redirects; none when the system does not say
// (Wine refuses the query).
std::optional<std::string> final_address(SpeedRequest& request);

// Sends a request without a body; with_range asks for the first n bytes ("Range: bytes=0-{n-1}").
Result<void> send_speed_request(SpeedRequest& request, bool with_range, uint64_t n);

// Sends a POST's head: "Content-Type: application/octet-stream" and a body of total bytes,
// which write_speed_data then sends.
Result<void> send_upload_request(SpeedRequest& request, uint64_t total);

// Sends bytes of the body; gives how many went (0 when the connection took none).
Result<uint64_t> write_speed_data(SpeedRequest& request, std::string_view bytes);

// Waits for the answer and gives its status code.
Result<uint32_t> receive_status(SpeedRequest& request);
// The same in two steps: the wait, then the status code (none when the system does not say).
Result<void> receive_answer(SpeedRequest& request);
std::optional<uint32_t> answer_status(SpeedRequest& request);

// The values of the answer's "Server-Timing" headers, at most 8, in order.
std::vector<std::string> server_timing_values(SpeedRequest& request);

// Reads the next piece of the body into buffer; 0 means the body is complete.
Result<uint64_t> read_speed_data(SpeedRequest& request, char* buffer, size_t capacity);

// Reads the body to its end without keeping it: true when complete, false when stop answered
// true (before the first read, or after a read that gave data). A body longer than cap gives
// "an answer far larger than expected".
Result<bool> drain_response(SpeedRequest& request, char* buffer, size_t capacity, const std::function<bool()>& stop,
                            uint64_t cap = UINT64_MAX);

// The body of one GET answered 200, at most cap bytes ("an answer far larger than expected"
// past it; "the service answered {}" for another status).
Result<std::string> get_capped(const std::string& host, uint16_t port, const std::string& path, uint64_t cap);

// The phrase for a WinHTTP error code.
std::string winhttp_error_text(uint32_t code, OwnSystem system = own_system());

// An Error holding the phrase of a WinHTTP error code.
Error winhttp_error(uint32_t code);

// Tests on Linux: trust this certificate authority file instead of the system's.
void set_speed_test_ca_file(const std::string& path);
