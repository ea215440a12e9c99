/*
 * Gives the environment on Linux: variables from getenv and environ, paths joined with '/', and
 * socket probes that only connect and close. display_missing_reason probes WAYLAND_DISPLAY through
 * XDG_RUNTIME_DIR and DISPLAY through x_display_address, which gives a local socket path or a host
 * and port. turn_off_missing_session_bus uses the same local probe on the runtime folder's "bus".
 */
#include "sys/env.h"

#include <netdb.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>

#include "base/path_spelling.h"
#include "base/text.h"

std::optional<std::string> env_var(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}

std::vector<std::string> env_var_names() {
    std::vector<std::string> names;
    // Each entry reads "NAME=value"; entries with no '=' or an empty name are skipped, and a null
    // environ gives no names.
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string_view line(*entry);
        const size_t equals = line.find('=');
        if (equals != std::string_view::npos && equals > 0) names.emplace_back(line.substr(0, equals));
    }
    return names;
}

void remove_env_var(const char* name) { unsetenv(name); }

std::string temp_folder() {
    const char* tmp = std::getenv("TMPDIR");
    // An unset or empty TMPDIR gives "/tmp"; trailing slashes are trimmed, but "/" stays whole.
    std::string folder = tmp && *tmp ? tmp : "/tmp";
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

std::string join_path(std::string_view folder, std::string_view name) {
    std::string path(folder);
    // An empty folder gives the name alone; "a/" + "b" gives "a/b", not "a//b".
    if (!path.empty() && path.back() != '/') path += '/';
    path += name;
    return path;
}

std::optional<uint32_t> own_user_id() { return static_cast<uint32_t>(geteuid()); }

PathStyle own_path_style() { return PathStyle::Posix; }

OwnSystem own_system() { return OwnSystem::Linux; }

std::string_view path_separators() { return "/"; }

std::string full_path(std::string_view path) {
    if (path.empty()) return {};
    std::string full(path);
    // Relative paths get the current folder in front; if that cannot be read, the path goes to
    // lexical_path still relative.
    if (full.front() != '/') {
        // getcwd's answer names no link.
        std::error_code error;
        const std::filesystem::path current = std::filesystem::current_path(error);
        if (!error) full = current.string() + "/" + full;
    }
    return lexical_path(full, PathStyle::Posix);
}

std::string program_file_path() {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
    return valid_utf8(path.string());
}

std::optional<std::string> machine_programs_folder() { return std::nullopt; }

namespace {

// A connection to a local socket; `abstract` names it in Linux's abstract space.
bool local_socket_answers(const std::string& path, bool abstract) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // An abstract name starts with a NUL byte, so it is written one byte in; with Linux's 108-byte
    // sun_path, a file path fits up to 107 bytes and an abstract one up to 106.
    const size_t offset = abstract ? 1 : 0;
    if (path.empty() || path.size() + offset >= sizeof(address.sun_path)) return false;
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // The length covers only the name's bytes with no ending NUL, which is what delimits an
    // abstract name.
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
    const bool answered = connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
    close(fd);
    return answered;
}

bool tcp_answers(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // The port goes in as the service text, and each address found is tried until one connects.
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return false;
    bool answered = false;
    for (const addrinfo* at = found; at && !answered; at = at->ai_next) {
        const int fd = socket(at->ai_family, at->ai_socktype | SOCK_CLOEXEC, at->ai_protocol);
        if (fd < 0) continue;
        answered = connect(fd, at->ai_addr, at->ai_addrlen) == 0;
        close(fd);
    }
    freeaddrinfo(found);
    return answered;
}

bool x_display_answers(std::string_view display) {
    const std::optional<XDisplayAddress> address = x_display_address(display);
    if (!address) return false;
    // A local X socket is tried first as an abstract name, then as a file.
    if (!address->socket_path.empty())
        return local_socket_answers(address->socket_path, true) || local_socket_answers(address->socket_path, false);
    return tcp_answers(address->host, address->port);
}

bool wayland_answers(const std::string& name) {
    // An absolute value is a socket path as is; otherwise it names a socket in XDG_RUNTIME_DIR.
    if (name.starts_with('/')) return local_socket_answers(name, false);
    const std::string runtime = env_var("XDG_RUNTIME_DIR").value_or("");
    return !runtime.empty() && local_socket_answers(join_path(runtime, name), false);
}

}  // namespace

std::optional<XDisplayAddress> x_display_address(std::string_view display) {
    if (display.starts_with('/')) return XDisplayAddress{std::string(display), {}, 0};
    // The last ':' splits host and number, so an IPv6 host keeps its colons: "[::1]:3" gives host
    // "::1" and port 6003.
    const size_t colon = display.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const std::string_view host = display.substr(0, colon);
    std::string_view number = display.substr(colon + 1);
    // The screen after '.' is dropped: ":0.1" gives number "0".
    number = number.substr(0, number.find('.'));
    if (number.empty() || number.size() > 5 || number.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    const int n = std::atoi(std::string(number).c_str());
    // The number is used as written: "unix:0" and ":0" give "/tmp/.X11-unix/X0".
    if (host.empty() || host == "unix" || host.ends_with("/unix"))
        return XDisplayAddress{"/tmp/.X11-unix/X" + std::string(number), {}, 0};
    // Ports stop at 65535, so the number is at most 59535.
    if (6000 + n > 65535) return std::nullopt;
    const bool bracketed = host.size() > 2 && host.starts_with('[') && host.ends_with(']');
    return XDisplayAddress{{}, std::string(bracketed ? host.substr(1, host.size() - 2) : host), 6000 + n};
}

std::optional<std::string> display_missing_reason() {
    // A set QT_QPA_PLATFORM skips every probe.
    if (!env_var("QT_QPA_PLATFORM").value_or("").empty()) return std::nullopt;
    const std::string x = env_var("DISPLAY").value_or("");
    const std::string wayland = env_var("WAYLAND_DISPLAY").value_or("");
    if (x.empty() && wayland.empty()) return "DISPLAY and WAYLAND_DISPLAY are not set";
    if ((!wayland.empty() && wayland_answers(wayland)) || (!x.empty() && x_display_answers(x))) return std::nullopt;
    // When DISPLAY is set, the text names it even if WAYLAND_DISPLAY failed too.
    return x.empty() ? "nothing answers at WAYLAND_DISPLAY " + wayland : "nothing answers at DISPLAY " + x;
}

void turn_off_missing_session_bus() {
    // A set address or an answering bus socket leaves the environment untouched.
    if (!env_var("DBUS_SESSION_BUS_ADDRESS").value_or("").empty()) return;
    const std::string runtime = env_var("XDG_RUNTIME_DIR").value_or("");
    if (!runtime.empty() && local_socket_answers(join_path(runtime, "bus"), false)) return;
    // An address of no transport: the bus library fails to connect and starts no bus.
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}
