/*
 * Fetches an https address with WinHTTP. https_get splits the address into host, port and path,
 * then opens a session, a connection and a request in that order. Each handle is held by an
 * Internet, so every early return closes what was opened, newest first. It checks the status
 * before reading any body and reads the body in chunks up to max_bytes. request_error maps the
 * thread's last WinHTTP error to the same phrases the libcurl build gives.
 */
#include "sys/http.h"

#include <fmt/format.h>

#include "sys/win.h"
// After windows.h:
#include <winhttp.h>

namespace {

// Owns one WinHTTP handle.
class Internet {
public:
    explicit Internet(HINTERNET h) : h_(h) {}
    Internet(const Internet&) = delete;
    Internet& operator=(const Internet&) = delete;
    ~Internet() {
        if (h_) WinHttpCloseHandle(h_);
    }
    HINTERNET get() const { return h_; }
    explicit operator bool() const { return h_ != nullptr; }

private:
    HINTERNET h_;
};

Error request_error(const std::string& url) {
    // Read first, before the formatting below can make calls that change the thread's last error;
    // each caller invokes this straight after the failing call.
    const DWORD code = GetLastError();
    switch (code) {
        case ERROR_WINHTTP_TIMEOUT: return {fmt::format("The request to {} timed out", url), code};
        case ERROR_WINHTTP_NAME_NOT_RESOLVED:
        case ERROR_WINHTTP_CANNOT_CONNECT:
        case ERROR_WINHTTP_CONNECTION_ERROR:
            return {fmt::format("network error: could not reach {}", url), code};
        case ERROR_WINHTTP_SECURE_FAILURE:
        case ERROR_WINHTTP_SECURE_INVALID_CA:
        case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
            return {fmt::format("The certificate of {} was not accepted", url), code};
        default: return {fmt::format("Could not fetch {}", url), code};
    }
}

}  // namespace

Result<std::string> https_get(const HttpsRequest& request) {
    if (auto refused = refuse_plain_address(request.url)) return *refused;
    const std::wstring wurl = to_wide(request.url);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof(parts);
    // Nonzero lengths with null pointers ask WinHttpCrackUrl to point into wurl itself, so wurl
    // must stay alive until host and path are copied out.
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (!WinHttpCrackUrl(wurl.c_str(), 0, 0, &parts) || parts.nScheme != INTERNET_SCHEME_HTTPS)
        return Error{fmt::format("{} is not an address Varnoke can fetch", request.url), GetLastError()};
    const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
    path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    if (path.empty()) path = L"/";

    // No agent: the session sends no User-Agent header. The automatic proxy type follows the
    // user's proxy settings (and a setup script) as the browser does; the default type reads only
    // the machine's WinHTTP setting, which is empty on most PCs behind a proxy.
    const std::wstring agent = request.agent ? to_wide(*request.agent) : std::wstring();
    Internet session(WinHttpOpen(request.agent ? agent.c_str() : nullptr, WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                                 WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session) return request_error(request.url);
    // Milliseconds: 30 seconds each to resolve, connect and send, and 60 seconds for each wait on
    // the answer.
    WinHttpSetTimeouts(session.get(), 30'000, 30'000, 30'000, 60'000);
    Internet connection(WinHttpConnect(session.get(), host.c_str(), parts.nPort, 0));
    if (!connection) return request_error(request.url);
    Internet get(WinHttpOpenRequest(connection.get(), L"GET", path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                    WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE));
    if (!get) return request_error(request.url);
    if (!WinHttpSendRequest(get.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
        !WinHttpReceiveResponse(get.get(), nullptr))
        return request_error(request.url);

    DWORD status = 0;
    DWORD size = sizeof(status);
    if (!WinHttpQueryHeaders(get.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX))
        return request_error(request.url);
    // Unlike the libcurl build, a failing status returns before any of the body is read.
    if (status >= 400) return Error{fmt::format("{} gave http status: {}", request.url, status), 0};

    std::string body;
    char buffer[65536];
    for (;;) {
        DWORD got = 0;
        if (!WinHttpReadData(get.get(), buffer, sizeof buffer, &got)) return request_error(request.url);
        if (got == 0) break;
        // Checked before appending. With max_bytes 100 and 90 bytes held, a 20-byte read makes 110
        // and fails without keeping the part.
        if (body.size() + got > request.max_bytes)
            return Error{fmt::format("The answer from {} was too long", request.url), 0};
        body.append(buffer, got);
    }
    return body;
}
