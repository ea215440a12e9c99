/*
 * Fetches an https address into memory with libcurl. https_get sets up one easy handle per call,
 * and take appends each received chunk to a Sink until max_bytes would be passed. curl_error turns
 * curl's result code into the phrases the header promises. An answer of 400 or more becomes an
 * http status failure once the transfer ends.
 */
#include "sys/http.h"

#include <curl/curl.h>
#include <fmt/format.h>

namespace {

struct Sink {
    std::string body;
    uint64_t max_bytes = 0;
};

size_t take(char* data, size_t size, size_t count, void* user) {
    Sink& sink = *static_cast<Sink*>(user);
    const size_t n = size * count;
    // Returning less than n makes curl stop with CURLE_WRITE_ERROR, which curl_error reports as
    // too long. For example, with max_bytes 10 and 8 bytes held, a 4-byte chunk makes 12 and ends
    // the transfer.
    if (sink.body.size() + n > sink.max_bytes) return 0;  // ends the transfer
    sink.body.append(data, n);
    return n;
}

Error curl_error(CURLcode code, const std::string& url) {
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT: return {fmt::format("The request to {} timed out", url), static_cast<uint32_t>(code)};
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_CONNECT:
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
            return {fmt::format("network error: could not reach {}", url), static_cast<uint32_t>(code)};
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CACERT_BADFILE:
            return {fmt::format("The certificate of {} was not accepted", url), static_cast<uint32_t>(code)};
        case CURLE_WRITE_ERROR: return {fmt::format("The answer from {} was too long", url), static_cast<uint32_t>(code)};
        default: return {fmt::format("Could not fetch {}: {}", url, curl_easy_strerror(code)), static_cast<uint32_t>(code)};
    }
}

}  // namespace

Result<std::string> https_get(const HttpsRequest& request) {
    if (auto refused = refuse_plain_address(request.url)) return *refused;
    // A function-local static runs curl_global_init once, on the first call, even with several
    // threads; if it failed, every later call fails too.
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    CURL* curl = ready ? curl_easy_init() : nullptr;
    if (!curl) return Error{"Could not start a secure connection", 0};
    Sink sink{{}, request.max_bytes};
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 240L);
    // Keeps curl from using signals for its timeouts, so a fetch on a worker thread leaves the
    // process's signal handling alone.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (request.agent) curl_easy_setopt(curl, CURLOPT_USERAGENT, request.agent->c_str());
    if (request.ca_file) curl_easy_setopt(curl, CURLOPT_CAINFO, request.ca_file->c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, take);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    // The status must be read before curl_easy_cleanup frees the handle; it stays 0 when no answer
    // came.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    if (code != CURLE_OK) return curl_error(code, request.url);
    if (status >= 400) return Error{fmt::format("{} gave http status: {}", request.url, status), 0};
    return std::move(sink.body);
}
