#pragma once
// Test helper (Linux): one of the test server scripts (tests/*_server.py) on loopback, with a
// certificate for localhost that the test makes.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "scratch_folder.h"

extern char** environ;

// cert.pem and key.pem in the folder: a certificate for localhost that is its own authority.
inline bool make_localhost_certificate(const ScratchFolder& folder) {
    const std::string command =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj /CN=localhost "
        "-addext subjectAltName=DNS:localhost -keyout '" + folder.file("key.pem") + "' -out '" + folder.file("cert.pem") +
        "' 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

// The script (a file name in tests/) with the certificate, its key and the script's own
// arguments, running until the object is gone. The script prints its port once it listens.
class TestServerProcess {
public:
    TestServerProcess(const std::string& script, const std::string& cert, const std::string& key,
                      const std::vector<std::string>& script_args) {
        int fds[2];
        if (pipe(fds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        std::vector<std::string> args = {"python3", std::string(VARNOKE_TESTS_DIR "/") + script, cert, key};
        args.insert(args.end(), script_args.begin(), script_args.end());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&pid_, "python3", &actions, nullptr, argv.data(), environ) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        std::string line;
        char c = 0;
        while (read(fds[0], &c, 1) == 1 && c != '\n') line += c;
        close(fds[0]);
        port_ = static_cast<uint16_t>(std::atoi(line.c_str()));
    }
    TestServerProcess(const TestServerProcess&) = delete;
    TestServerProcess& operator=(const TestServerProcess&) = delete;
    ~TestServerProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    uint16_t port() const { return port_; }
    bool running() const { return pid_ > 0 && port_ != 0; }

private:
    pid_t pid_ = 0;
    uint16_t port_ = 0;
};
