#pragma once
// Test helper: the loopback HTTPS server of tests/https_server.py. On Windows it is the one the
// run's fixture started (cmake/https-fixture), trusted by the prefix, which every Windows test
// program of the run shares; on Linux the test starts its own with a certificate for localhost
// that it makes. Each HttpsServer has a space of its own on the server (a folder of served
// files and a request log), empty when it starts and gone with it, that no other sees.

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>

#include "scratch_folder.h"
#include "sys/env.h"

#ifdef _WIN32
#include <cstdlib>
#else
#include "test_server.h"
#endif

// A new space's name under a server's folder.
inline std::string new_https_space() {
    std::random_device random;
    return "space-" + std::to_string(random()) + "-" + std::to_string(random());
}

#ifdef _WIN32
class HttpsServer {
public:
    HttpsServer() {
        const std::optional<std::string> folder = env_var("VARNOKE_HTTPS_SERVER");
        if (!folder || folder->empty()) return;
        const std::string root = wine_path(*folder);
        served_ = join_path(join_path(root, "served"), space_);
        std::filesystem::create_directories(fs_path(served_));
        port_ = read_bytes(join_path(root, "port"));
        while (!port_.empty() && (port_.back() == '\n' || port_.back() == '\r')) port_.pop_back();
    }
    HttpsServer(const HttpsServer&) = delete;
    HttpsServer& operator=(const HttpsServer&) = delete;
    ~HttpsServer() {
        std::error_code error;
        if (!served_.empty()) std::filesystem::remove_all(fs_path(served_), error);
    }
    std::string served() const { return served_; }
    std::string log() const { return join_path(served_, "requests.log"); }
    // The path on the server of a path in the space, as a request names it.
    std::string path(std::string_view in_space) const { return "/" + space_ + std::string(in_space); }
    std::string url(std::string_view in_space) const { return "https://localhost:" + port_ + path(in_space); }
    uint16_t port() const { return static_cast<uint16_t>(std::atoi(port_.c_str())); }
    bool running() const { return !port_.empty(); }

private:
    std::string space_ = new_https_space();
    std::string served_;
    std::string port_;
};
#else
class HttpsServer {
public:
    HttpsServer(const ScratchFolder& folder)
        : served_(join_path(folder.file("served"), space_)),
          process_("https_server.py", folder.file("cert.pem"), folder.file("key.pem"),
                   {folder.file("served"), folder.file("requests.log")}) {
        std::filesystem::create_directories(fs_path(served_));
    }
    std::string served() const { return served_; }
    std::string log() const { return join_path(served_, "requests.log"); }
    // The path on the server of a path in the space, as a request names it.
    std::string path(std::string_view in_space) const { return "/" + space_ + std::string(in_space); }
    std::string url(std::string_view in_space) const {
        return "https://localhost:" + std::to_string(process_.port()) + path(in_space);
    }
    uint16_t port() const { return process_.port(); }
    bool running() const { return process_.running(); }

private:
    std::string space_ = new_https_space();
    std::string served_;
    TestServerProcess process_;
};
#endif
