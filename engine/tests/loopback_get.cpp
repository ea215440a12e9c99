// Test helper for the Windows tree: one fetch of an https address through the program's own
// https_get, so a loopback test server that Wine cannot reach or does not trust is reported
// when it starts, with WinHTTP's error number. Any answer from the server counts as reached.
// Usage: loopback_get <https address>
#include <cstdio>

#include "sys/http.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const Result<std::string> answer = https_get(HttpsRequest{argv[1], std::nullopt, std::nullopt, 1 << 20});
    if (answer || answer.error().message.find("http status") != std::string::npos) {
        std::printf("reached %s\n", argv[1]);
        return 0;
    }
    std::printf("%s (error %lu)\n", answer.error().message.c_str(), static_cast<unsigned long>(answer.error().code));
    return 1;
}
