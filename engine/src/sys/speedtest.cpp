#include "sys/speedtest.h"

#include <fmt/format.h>

std::string winhttp_error_text(uint32_t code, OwnSystem system) {
    switch (code) {
        case 12002: return "it did not answer in time";
        case 12007: return "its address was not found. Is the PC online?";
        case 12017: return "the test was stopped";
        case 12029: return "the connection could not be made";
        case 12030:
        case 12031: return "the connection broke off";
        case 12037:
        case 12038:
        case 12044:
        case 12045:
        case 12169:
        case 12175: return "its secure connection could not be checked";
        default: return fmt::format("{} {}", system == OwnSystem::Linux ? "error" : "Windows error", code);
    }
}

Error winhttp_error(uint32_t code) { return Error{winhttp_error_text(code), code}; }

Result<bool> drain_response(SpeedRequest& request, char* buffer, size_t capacity, const std::function<bool()>& stop,
                            uint64_t cap) {
    if (stop()) return false;
    uint64_t total = 0;
    for (;;) {
        Result<uint64_t> got = read_speed_data(request, buffer, capacity);
        if (!got) return got.error();
        if (*got == 0) return true;
        total += *got;
        if (total > cap) return Error{"an answer far larger than expected", 0};
        if (stop()) return false;
    }
}

Result<std::string> get_capped(const std::string& host, uint16_t port, const std::string& path, uint64_t cap) {
    Result<SpeedSession> session = open_speed_session(host, port, 10'000, 10'000);
    if (!session) return session.error();
    Result<SpeedRequest> request = open_speed_request(*session, "GET", path);
    if (!request) return request.error();
    if (Result<void> sent = send_speed_request(*request, false, 0); !sent) return sent.error();
    Result<uint32_t> status = receive_status(*request);
    if (!status) return status.error();
    if (*status != 200) return Error{fmt::format("the service answered {}", *status), 0};
    std::string body;
    std::vector<char> buffer(65'536);
    for (;;) {
        Result<uint64_t> got = read_speed_data(*request, buffer.data(), buffer.size());
        if (!got) return got.error();
        if (*got == 0) return body;
        body.append(buffer.data(), static_cast<size_t>(*got));
        if (body.size() > cap) return Error{"an answer far larger than expected", 0};
    }
}
