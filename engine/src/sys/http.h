#pragma once
// One HTTPS GET (Windows: WinHTTP; Linux: libcurl). Certificates are always checked, redirects
// stay on https, and a step gives up well before five minutes.

#include <cstdint>
#include <optional>
#include <string>

#include "base/result.h"

struct HttpsRequest {
    std::string url;                     // only https addresses are fetched
    std::optional<std::string> agent;    // the User-Agent header; none sends no such header
    std::optional<std::string> ca_file;  // Linux tests: a certificate authority to trust instead
    uint64_t max_bytes = 256ULL << 20;   // a longer answer fails
};

// The answer's body. Failures carry the phrases the update steps sort by: "http status: N" for
// an answer of 400 or more, "network error" when the server could not be reached, "timed out".
Result<std::string> https_get(const HttpsRequest& request);

// The plain refusal of an address that is not https; none for an https address.
std::optional<Error> refuse_plain_address(const std::string& url);
