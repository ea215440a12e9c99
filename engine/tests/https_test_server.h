#pragma once
// Test helper: the loopback HTTPS server of tests/https_server.py. On Windows it is the one the
// run's fixture started (cmake/https-fixture), trusted by the prefix; on Linux the test starts
// its own with a certificate for localhost that it makes. Each HttpsServer starts with nothing
// served and an empty request log.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "scratch_folder.h"
#include "sys/env.h"

#ifdef _WIN32
#include <cstdlib>
#else
#include "test_server.h"
#endif

#ifdef _WIN32
class HttpsServer {
public:
    HttpsServer() {
        const std::optional<std::string> folder = env_var("VARNOKE_HTTPS_SERVER");
        if (!folder || folder->empty()) return;
        folder_ = wine_path(*folder);
        std::filesystem::remove_all(fs_path(served()));
        std::filesystem::create_directories(fs_path(served()));
        write_bytes(log(), "");
        port_ = read_bytes(join_path(folder_, "port"));
        while (!port_.empty() && (port_.back() == '\n' || port_.back() == '\r')) port_.pop_back();
    }
    std::string served() const { return join_path(folder_, "served"); }
    std::string log() const { return join_path(folder_, "requests.log"); }
    std::string url(std::string_view path) const { return "https://localhost:" + port_ + std::string(path); }
    uint16_t port() const { return static_cast<uint16_t>(std::atoi(port_.c_str())); }
    bool running() const { return !port_.empty(); }

private:
    std::string folder_;
    std::string port_;
};
#else
class HttpsServer {
public:
    HttpsServer(const ScratchFolder& folder)
        : served_(folder.file("served")),
          log_(folder.file("requests.log")),
          process_("https_server.py", folder.file("cert.pem"), folder.file("key.pem"), {served_, log_}) {
        std::filesystem::create_directories(fs_path(served_));
    }
    std::string served() const { return served_; }
    std::string log() const { return log_; }
    std::string url(std::string_view path) const { return "https://localhost:" + std::to_string(process_.port()) + std::string(path); }
    uint16_t port() const { return process_.port(); }
    bool running() const { return process_.running(); }

private:
    std::string served_;
    std::string log_;
    TestServerProcess process_;
};
#endif
