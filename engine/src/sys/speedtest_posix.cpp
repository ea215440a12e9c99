// libcurl stands in for WinHTTP: a multi handle drives one easy handle per session, so that the
// calls can go step by step as WinHTTP's do, and curl's failures become WinHTTP codes.
#include "sys/speedtest.h"

#include <chrono>
#include <cstring>
#include <mutex>

#include <curl/curl.h>
#include <fmt/format.h>

namespace {

// Guards ca_file, which set_speed_test_ca_file writes and start reads, possibly from different
// threads.
std::mutex ca_lock;
std::string ca_file;

// Above this much unread body the transfer pauses until the caller reads.
constexpr size_t held_bytes = 256 * 1024;

// Turns a finished transfer's curl result into the WinHTTP-style code that the Windows build would
// report, so callers handle one set of codes. Several curl failures share a code: any send,
// receive, empty-reply or short-body failure gives 12030, and any TLS verification or certificate
// problem gives 12175. Every result not listed falls to 12004.
uint32_t winhttp_code(CURLcode code) {
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY: return 12007;
        case CURLE_COULDNT_CONNECT: return 12029;
        case CURLE_OPERATION_TIMEDOUT: return 12002;
        case CURLE_ABORTED_BY_CALLBACK: return 12017;
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_PARTIAL_FILE: return 12030;
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CERTPROBLEM: return 12175;
        default: return 12004;  // ERROR_WINHTTP_INTERNAL_ERROR
    }
}

}  // namespace

// A session holds one multi handle and one easy handle, so it runs one transfer at a time. Each
// request reuses the easy handle, and start resets it first. host and port build each request's
// URL, and the two timeouts are read by start and drive.
struct SpeedSession::Handles {
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    std::string host;
    uint16_t port = 0;
    uint32_t connect_ms = 0;
    uint32_t transfer_ms = 0;
    ~Handles() {
        if (easy) curl_easy_cleanup(easy);
        if (multi) curl_multi_cleanup(multi);
    }
};

// The session pointer is not owned, so the session must outlive every request opened on it. The
// callbacks receive a pointer to this object, so it must stay at one address while a transfer
// runs, which the unique_ptr in SpeedRequest provides.
struct SpeedRequest::Handles {
    SpeedSession::Handles* session = nullptr;
    std::string verb;
    std::string url;
    bool follow = false;
    bool redirected_head = false;  // the head being read is a redirect that will be followed
    curl_slist* headers = nullptr;
    // Set by add once the easy handle is on the multi handle, so the destructor removes it only
    // then.
    bool added = false;
    // Set by drive from CURLMSG_DONE; result keeps curl's final code for later write and drive
    // calls.
    bool done = false;
    CURLcode result = CURLE_OK;
    // The answer.
    bool head_done = false;
    uint32_t status = 0;
    std::vector<std::pair<std::string, std::string>> answer_headers;
    std::string body;  // received, not yet read
    // Offset of the first byte in body that read_speed_data has not yet handed out.
    size_t body_read = 0;
    // Set by take_body when it paused the transfer; read_speed_data clears it and resumes curl.
    bool receive_paused = false;
    // The upload.
    std::string_view outgoing;
    bool send_paused = false;
    // When bytes last moved in either direction; drive measures its idle timeout from here.
    std::chrono::steady_clock::time_point last_move;

    ~Handles() {
        if (added) curl_multi_remove_handle(session->multi, session->easy);
        if (headers) curl_slist_free_all(headers);
    }
};

SpeedSession::SpeedSession(std::unique_ptr<Handles> handles) : handles_(std::move(handles)) {}
SpeedSession::SpeedSession(SpeedSession&&) noexcept = default;
SpeedSession& SpeedSession::operator=(SpeedSession&&) noexcept = default;

SpeedRequest::SpeedRequest(std::unique_ptr<Handles> handles) : handles_(std::move(handles)) {}
SpeedRequest::SpeedRequest(SpeedRequest&&) noexcept = default;
SpeedRequest& SpeedRequest::operator=(SpeedRequest&&) noexcept = default;

// Defined here, where both Handles types are complete, because unique_ptr must see the full type
// to destroy it.
SpeedSession::~SpeedSession() = default;
SpeedRequest::~SpeedRequest() = default;

namespace {

// Write callback. Returning CURL_WRITEFUNC_PAUSE makes curl keep this chunk and deliver it again
// after curl_easy_pause(CURLPAUSE_CONT). The check runs before the append, so the buffer can
// exceed held_bytes by one chunk.
size_t take_body(char* data, size_t size, size_t count, void* user) {
    auto& r = *static_cast<SpeedRequest::Handles*>(user);
    if (r.body.size() - r.body_read >= held_bytes) {
        r.receive_paused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    // Drops the already-read prefix before appending. This keeps the string from growing with the
    // whole body. With 300 bytes read out of 1000, the 700 unread bytes move to the front and
    // body_read becomes 0.
    if (r.body_read > 0) {
        r.body.erase(0, r.body_read);
        r.body_read = 0;
    }
    r.body.append(data, size * count);
    r.last_move = std::chrono::steady_clock::now();
    return size * count;
}

// Header callback, called once per header line of every response, including 1xx and redirect
// responses.
size_t take_header(char* data, size_t size, size_t count, void* user) {
    auto& r = *static_cast<SpeedRequest::Handles*>(user);
    std::string_view line(data, size * count);
    while (line.ends_with('\n') || line.ends_with('\r')) line.remove_suffix(1);
    r.last_move = std::chrono::steady_clock::now();
    // A status line starts a new response, so headers from an earlier response in the chain are
    // dropped. Only the last response's headers remain. For "HTTP/1.1 200 OK" the first space is
    // at 8, and the three characters after it, "200", give 200. A line with no space gives 0.
    if (line.starts_with("HTTP/")) {
        r.answer_headers.clear();
        r.redirected_head = false;
        const size_t space = line.find(' ');
        r.status = space == std::string_view::npos ? 0 : static_cast<uint32_t>(std::atoi(std::string(line.substr(space + 1, 3)).c_str()));
    } else if (line.empty()) {
        // The blank line ends a head. It counts as the answer only for a final status, 200 or
        // above, and not for a 3xx that curl is about to follow.
        if (r.status >= 200 && !r.redirected_head) r.head_done = true;
    } else if (const size_t colon = line.find(':'); colon != std::string_view::npos) {
        std::string_view value = line.substr(colon + 1);
        while (value.starts_with(' ') || value.starts_with('\t')) value.remove_prefix(1);
        const std::string name(line.substr(0, colon));
        // A 3xx with a Location header is followed by curl only when follow is set, so only then
        // is this head skipped.
        if (r.follow && r.status >= 300 && r.status < 400 && strcasecmp(name.c_str(), "Location") == 0)
            r.redirected_head = true;
        r.answer_headers.emplace_back(name, std::string(value));
    }
    return size * count;
}

// Read callback for the upload body. With nothing queued it pauses curl and sets send_paused. That
// flag tells send_upload_request that curl is asking for body bytes, and therefore that the
// connection and the request head are done.
size_t give_body(char* buffer, size_t size, size_t count, void* user) {
    auto& r = *static_cast<SpeedRequest::Handles*>(user);
    if (r.outgoing.empty()) {
        r.send_paused = true;
        return CURL_READFUNC_PAUSE;
    }
    const size_t n = std::min(size * count, r.outgoing.size());
    std::memcpy(buffer, r.outgoing.data(), n);
    r.outgoing.remove_prefix(n);
    r.last_move = std::chrono::steady_clock::now();
    return n;
}

// Runs the transfer until ready() holds or it ends; the send and receive timeout counts from
// the last bytes that moved.
Result<void> drive(SpeedRequest::Handles& r, const std::function<bool()>& ready) {
    // The send and receive timeout restarts on each call, because last_move is set to now.
    CURLM* multi = r.session->multi;
    r.last_move = std::chrono::steady_clock::now();
    for (;;) {
        int running = 0;
        curl_multi_perform(multi, &running);
        int left = 0;
        // Drains every pending message. Only a CURLMSG_DONE marks the transfer finished and keeps
        // its result.
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg == CURLMSG_DONE) {
                r.done = true;
                r.result = message->data.result;
            }
        }
        // ready is checked before done, so a condition that is met just as the transfer ends still
        // returns success.
        if (ready()) return {};
        if (r.done) {
            if (r.result != CURLE_OK) return winhttp_error(winhttp_code(r.result));
            return {};
        }
        const auto idle = std::chrono::steady_clock::now() - r.last_move;
        // Until a status line arrives, the connect time is added to the idle limit. With
        // connect_ms 5000 and transfer_ms 10000, the limit is 15000 ms before the status line and
        // 10000 ms after it. Going past the limit gives 12002, the same code a curl timeout maps
        // to.
        const bool connecting = r.status == 0;
        const uint32_t limit_ms = connecting ? r.session->connect_ms + r.session->transfer_ms : r.session->transfer_ms;
        if (idle > std::chrono::milliseconds(limit_ms)) return winhttp_error(12002);
        // Waits up to 50 ms for socket activity, so the timeout and ready checks run at least that
        // often.
        curl_multi_poll(multi, nullptr, 0, 50, nullptr);
    }
}

Result<void> start(SpeedRequest::Handles& r) {
    CURL* easy = r.session->easy;
    // Clears every option a previous request on this easy handle set, including upload size,
    // custom verb and header list.
    curl_easy_reset(easy);
    curl_easy_setopt(easy, CURLOPT_URL, r.url.c_str());
    // Only https is allowed, for the first request and for any redirect target.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "Varnoke");
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(r.session->connect_ms));
    // Keeps curl from using signals for its timeouts, as threaded use needs.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, r.follow ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    {
        // The CA file is applied only when set_speed_test_ca_file has given a path; otherwise
        // curl's default CA store is used.
        std::lock_guard guard(ca_lock);
        if (!ca_file.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, ca_file.c_str());
    }
    // curl keeps only a pointer to this list. The request's Handles owns it and frees it in its
    // destructor, after the handle has left the multi handle.
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, r.headers);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, take_body);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &r);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, take_header);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &r);
    if (r.verb == "POST") {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_READFUNCTION, give_body);
        curl_easy_setopt(easy, CURLOPT_READDATA, &r);
    } else if (r.verb != "GET") {
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, r.verb.c_str());
    }
    return {};
}

Result<void> add(SpeedRequest::Handles& r) {
    // 12004 here matches the default of winhttp_code.
    if (curl_multi_add_handle(r.session->multi, r.session->easy) != CURLM_OK) return winhttp_error(12004);
    r.added = true;
    return {};
}

}  // namespace

void set_speed_test_ca_file(const std::string& path) {
    std::lock_guard guard(ca_lock);
    ca_file = path;
}

Result<SpeedSession> open_speed_session(const std::string& host, uint16_t port, uint32_t connect_ms,
                                        uint32_t transfer_ms, uint32_t) {
    // curl_global_init runs once per process, and a failure is remembered, so every later session
    // also fails with 12004.
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    auto handles = std::make_unique<SpeedSession::Handles>();
    handles->multi = ready ? curl_multi_init() : nullptr;
    handles->easy = ready ? curl_easy_init() : nullptr;
    if (!handles->multi || !handles->easy) return winhttp_error(12004);
    handles->host = host;
    handles->port = port;
    handles->connect_ms = connect_ms;
    handles->transfer_ms = transfer_ms;
    return SpeedSession(std::move(handles));
}

Result<SpeedRequest> open_speed_request(SpeedSession& session, std::string_view verb, const std::string& path) {
    auto r = std::make_unique<SpeedRequest::Handles>();
    r->session = &session.handles();
    r->verb = std::string(verb);
    const std::string& host = session.handles().host;
    // An IPv6 address needs brackets in a URL.
    const std::string shown = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    const uint16_t port = session.handles().port;
    r->url = port == 443 ? fmt::format("https://{}{}", shown, path) : fmt::format("https://{}:{}{}", shown, port, path);
    // curl would send "Expect: 100-continue" before a larger POST body; WinHTTP does not.
    r->headers = curl_slist_append(nullptr, "Expect:");
    return SpeedRequest(std::move(r));
}

void follow_redirects(SpeedRequest& request) { request.handles().follow = true; }

std::optional<std::string> final_address(SpeedRequest& request) {
    const char* url = nullptr;
    if (curl_easy_getinfo(request.handles().session->easy, CURLINFO_EFFECTIVE_URL, &url) != CURLE_OK || !url)
        return std::nullopt;
    return std::string(url);
}

Result<void> send_speed_request(SpeedRequest& request, bool with_range, uint64_t n) {
    SpeedRequest::Handles& r = request.handles();
    // Asks for the first n bytes: n = 1000 gives "Range: bytes=0-999". The header is appended
    // before start hands the list to curl.
    if (with_range) r.headers = curl_slist_append(r.headers, fmt::format("Range: bytes=0-{}", n - 1).c_str());
    if (Result<void> started = start(r); !started) return started;
    return add(r);
}

Result<void> send_upload_request(SpeedRequest& request, uint64_t total) {
    SpeedRequest::Handles& r = request.handles();
    r.headers = curl_slist_append(r.headers, "Content-Type: application/octet-stream");
    if (Result<void> started = start(r); !started) return started;
    // Set after start, because start resets the handle, and before add, so that curl sends this
    // Content-Length with the head.
    curl_easy_setopt(r.session->easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(total));
    if (Result<void> added = add(r); !added) return added;
    // Like WinHttpSendRequest: connected and the head sent before the body's first byte.
    return drive(r, [&r] { return r.send_paused; });
}

Result<uint64_t> write_speed_data(SpeedRequest& request, std::string_view bytes) {
    SpeedRequest::Handles& r = request.handles();
    // After the transfer has ended, nothing more is sent: this gives 0 on success, or the
    // transfer's error.
    if (r.done) return r.result == CURLE_OK ? Result<uint64_t>(uint64_t{0}) : winhttp_error(winhttp_code(r.result));
    r.outgoing = bytes;
    r.send_paused = false;
    // Resumes the upload that give_body paused, so curl asks for the new bytes.
    curl_easy_pause(r.session->easy, CURLPAUSE_CONT);
    Result<void> moved = drive(r, [&r] { return r.outgoing.empty(); });
    // Counts what give_body consumed even when drive fails, and then clears the view so that curl
    // never reads the caller's buffer after this returns.
    const uint64_t written = bytes.size() - r.outgoing.size();
    r.outgoing = {};
    if (!moved) return moved.error();
    return written;
}

Result<void> receive_answer(SpeedRequest& request) {
    SpeedRequest::Handles& r = request.handles();
    if (Result<void> moved = drive(r, [&r] { return r.head_done; }); !moved) return moved.error();
    // The transfer ended without a final head: a 12030 failure.
    if (!r.head_done) return winhttp_error(12030);
    return {};
}

std::optional<uint32_t> answer_status(SpeedRequest& request) {
    const SpeedRequest::Handles& r = request.handles();
    // Known only after receive_answer has seen the final head.
    return r.head_done ? std::optional(r.status) : std::nullopt;
}

Result<uint32_t> receive_status(SpeedRequest& request) {
    if (Result<void> answered = receive_answer(request); !answered) return answered.error();
    return request.handles().status;
}

std::vector<std::string> server_timing_values(SpeedRequest& request) {
    std::vector<std::string> values;
    for (const auto& [name, value] : request.handles().answer_headers) {
        // Keeps at most 8 values, matching names case-insensitively, and only from the last
        // response's headers.
        if (values.size() < 8 && strcasecmp(name.c_str(), "Server-Timing") == 0) values.push_back(value);
    }
    return values;
}

Result<uint64_t> read_speed_data(SpeedRequest& request, char* buffer, size_t capacity) {
    SpeedRequest::Handles& r = request.handles();
    // Unread bytes are already buffered.
    auto has_data = [&r] { return r.body.size() > r.body_read; };
    if (!has_data()) {
        // Resumes a receive that take_body paused, so the chunk curl was holding arrives.
        if (r.receive_paused) {
            r.receive_paused = false;
            curl_easy_pause(r.session->easy, CURLPAUSE_CONT);
        }
        // If the transfer ends without more data, drive succeeds with nothing buffered. n is then
        // 0, which tells the caller the body has ended.
        if (Result<void> moved = drive(r, has_data); !moved) return moved.error();
    }
    const size_t n = std::min(capacity, r.body.size() - r.body_read);
    std::memcpy(buffer, r.body.data() + r.body_read, n);
    r.body_read += n;
    return uint64_t{n};
}
