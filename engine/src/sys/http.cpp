#include "sys/http.h"

#include <fmt/format.h>

#include "base/unicode.h"

std::optional<Error> refuse_plain_address(const std::string& url) {
    if (ascii_istarts_with(url, "https://")) return std::nullopt;
    return Error{fmt::format("Varnoke fetches only secure (https) addresses, and {} is not one", url), 0};
}
