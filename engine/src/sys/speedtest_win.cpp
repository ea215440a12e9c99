/*
 * Implements the speed-test HTTP interface directly on WinHTTP. A session opens a WinHTTP session
 * with its timeouts and a connection to one host and port. Each request is a TLS request handle on
 * that connection, and the other functions wrap one or two WinHTTP calls each. Callers follow
 * WinHTTP's order: open the session and the request, optionally allow redirects, send, write any
 * upload, receive the answer, and then read the status, headers and body. Failures carry
 * GetLastError's code.
 */
#include "sys/speedtest.h"

#include <fmt/format.h>

#include "sys/win.h"
// After windows.h:
#include <winhttp.h>

// The connection handle is closed before the session it was opened from.
struct SpeedSession::Handles {
    HINTERNET session = nullptr;
    HINTERNET connection = nullptr;
    ~Handles() {
        if (connection) WinHttpCloseHandle(connection);
        if (session) WinHttpCloseHandle(session);
    }
};

struct SpeedRequest::Handles {
    HINTERNET request = nullptr;
    ~Handles() {
        if (request) WinHttpCloseHandle(request);
    }
};

SpeedSession::SpeedSession(std::unique_ptr<Handles> handles) : handles_(std::move(handles)) {}
SpeedSession::SpeedSession(SpeedSession&&) noexcept = default;
SpeedSession& SpeedSession::operator=(SpeedSession&&) noexcept = default;

SpeedRequest::SpeedRequest(std::unique_ptr<Handles> handles) : handles_(std::move(handles)) {}
SpeedRequest::SpeedRequest(SpeedRequest&&) noexcept = default;
SpeedRequest& SpeedRequest::operator=(SpeedRequest&&) noexcept = default;

SpeedSession::~SpeedSession() = default;
SpeedRequest::~SpeedRequest() = default;

namespace {

// Must run right after the failing WinHTTP call, before any other call can overwrite the thread's
// last error.
Error last_winhttp_error() { return winhttp_error(GetLastError()); }

}  // namespace

// WinHTTP uses the system certificate store, so the path is ignored.
void set_speed_test_ca_file(const std::string&) {}

Result<SpeedSession> open_speed_session(const std::string& host, uint16_t port, uint32_t connect_ms,
                                        uint32_t transfer_ms, uint32_t send_ms) {
    auto handles = std::make_unique<SpeedSession::Handles>();
    handles->session = WinHttpOpen(L"Varnoke", WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                                   WINHTTP_NO_PROXY_BYPASS, 0);
    if (!handles->session) return last_winhttp_error();
    // In order: resolve, connect, send and receive timeouts. Resolve and connect both use
    // connect_ms, and send falls back to transfer_ms when send_ms is 0.
    WinHttpSetTimeouts(handles->session, static_cast<int>(connect_ms), static_cast<int>(connect_ms),
                       static_cast<int>(send_ms != 0 ? send_ms : transfer_ms), static_cast<int>(transfer_ms));
    handles->connection = WinHttpConnect(handles->session, to_wide(host).c_str(), port, 0);
    if (!handles->connection) return last_winhttp_error();
    return SpeedSession(std::move(handles));
}

Result<SpeedRequest> open_speed_request(SpeedSession& session, std::string_view verb, const std::string& path) {
    auto handles = std::make_unique<SpeedRequest::Handles>();
    // WINHTTP_FLAG_SECURE makes this an HTTPS request on the connection's port.
    handles->request = WinHttpOpenRequest(session.handles().connection, to_wide(verb).c_str(), to_wide(path).c_str(),
                                          nullptr, WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                          WINHTTP_FLAG_SECURE);
    if (!handles->request) return last_winhttp_error();
    // Redirects are off until follow_redirects changes the policy on this request.
    DWORD never = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    WinHttpSetOption(handles->request, WINHTTP_OPTION_REDIRECT_POLICY, &never, sizeof never);
    DWORD no_cookies = WINHTTP_DISABLE_COOKIES;
    WinHttpSetOption(handles->request, WINHTTP_OPTION_DISABLE_FEATURE, &no_cookies, sizeof no_cookies);
    return SpeedRequest(std::move(handles));
}

void follow_redirects(SpeedRequest& request) {
    // Allows redirects except from https to http.
    DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_DISALLOW_HTTPS_TO_HTTP;
    WinHttpSetOption(request.handles().request, WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof policy);
}

std::optional<std::string> final_address(SpeedRequest& request) {
    wchar_t buffer[4096] = {};
    // WinHTTP takes and reports the size in bytes. The text is cut at its first null, within the
    // 4096 zero-filled characters.
    DWORD size = sizeof buffer;
    if (!WinHttpQueryOption(request.handles().request, WINHTTP_OPTION_URL, buffer, &size)) return std::nullopt;
    const std::wstring_view text(buffer, 4096);
    return from_wide(text.substr(0, text.find(L'\0')));
}

Result<void> send_speed_request(SpeedRequest& request, bool with_range, uint64_t n) {
    const std::wstring header = with_range ? to_wide(fmt::format("Range: bytes=0-{}", n - 1)) : std::wstring();
    // A header length of -1 tells WinHTTP the header string is null-terminated.
    if (!WinHttpSendRequest(request.handles().request, with_range ? header.c_str() : WINHTTP_NO_ADDITIONAL_HEADERS,
                            with_range ? static_cast<DWORD>(-1) : 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0))
        return last_winhttp_error();
    return {};
}

Result<void> send_upload_request(SpeedRequest& request, uint64_t total) {
    if (!WinHttpSendRequest(request.handles().request, L"Content-Type: application/octet-stream",
                            static_cast<DWORD>(-1), WINHTTP_NO_REQUEST_DATA, 0, static_cast<DWORD>(total), 0))
        return last_winhttp_error();
    return {};
}

Result<uint64_t> write_speed_data(SpeedRequest& request, std::string_view bytes) {
    DWORD written = 0;
    if (!WinHttpWriteData(request.handles().request, bytes.data(), static_cast<DWORD>(bytes.size()), &written))
        return last_winhttp_error();
    return uint64_t{written};
}

Result<void> receive_answer(SpeedRequest& request) {
    if (!WinHttpReceiveResponse(request.handles().request, nullptr)) return last_winhttp_error();
    return {};
}

namespace {

Result<uint32_t> query_status(SpeedRequest& request) {
    DWORD status = 0;
    DWORD size = sizeof status;
    // Reads the status as a number rather than as text.
    if (!WinHttpQueryHeaders(request.handles().request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX))
        return last_winhttp_error();
    return uint32_t{status};
}

}  // namespace

std::optional<uint32_t> answer_status(SpeedRequest& request) {
    Result<uint32_t> status = query_status(request);
    return status ? std::optional(*status) : std::nullopt;
}

Result<uint32_t> receive_status(SpeedRequest& request) {
    if (Result<void> answered = receive_answer(request); !answered) return answered.error();
    return query_status(request);
}

std::vector<std::string> server_timing_values(SpeedRequest& request) {
    std::vector<std::string> values;
    DWORD index = 0;
    while (values.size() < 8) {
        wchar_t buffer[1024] = {};
        DWORD size = sizeof buffer;
        // WinHTTP advances index to the next Server-Timing header. The loop ends when no more are
        // found, or after 8.
        if (!WinHttpQueryHeaders(request.handles().request, WINHTTP_QUERY_CUSTOM, L"Server-Timing", buffer, &size,
                                 &index))
            break;
        // size comes back in bytes and is converted to characters, capped at the buffer's 1024.
        values.push_back(from_wide(std::wstring_view(buffer, std::min<size_t>(size / sizeof(wchar_t), 1024))));
    }
    return values;
}

Result<uint64_t> read_speed_data(SpeedRequest& request, char* buffer, size_t capacity) {
    HINTERNET h = request.handles().request;
    DWORD available = 0;
    if (!WinHttpQueryDataAvailable(h, &available)) return last_winhttp_error();
    // No bytes available means the body has ended, which is reported as 0 as in the other build.
    if (available == 0) return uint64_t{0};
    DWORD got = 0;
    // Never asks for more than is available or more than the caller's buffer holds.
    const DWORD want = static_cast<DWORD>(std::min<size_t>(available, capacity));
    if (!WinHttpReadData(h, buffer, want, &got)) return last_winhttp_error();
    return uint64_t{got};
}
