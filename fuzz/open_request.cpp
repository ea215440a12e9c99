// open-request.txt: the request read from a text writes back to a text that reads back to the
// same request.
#include "settings/instance.h"

#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const OpenRequest request = parse_open_request(fuzz_text(data, size));
    if (request.page) fuzz_check(page_id_from_name(*request.page).has_value(), "a page name opens a page");
    fuzz_check(parse_open_request(open_request_text(request)) == request, "the request reads back the same");
    return 0;
}
