#pragma once
// The driver installer's address checks, the reasons of a failed download, and the sentences
// that tell the user how an install ended.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

struct DriverInstallOutcome {
    enum class Kind { Installed, Declined, InstallerClosed, BadSignature, DownloadFailed, InstallerNotStarted };
    Kind kind = Kind::Installed;
    std::string reason;  // DownloadFailed and InstallerNotStarted
};

constexpr const char* driver_installer_name = "PawnIO_setup.exe";
constexpr const char* driver_release_host = "github.com";
constexpr const char* driver_release_path = "/tervalk/PawnIO.Setup/releases/latest/download/PawnIO_setup.exe";
constexpr uint64_t largest_installer_bytes = 64ull * 1024 * 1024;

// The full release address.
std::string driver_release_address();

struct HttpsAddress {
    std::string host;  // ASCII lower case
    std::string path;  // begins with "/"
    bool operator==(const HttpsAddress&) const = default;
};

// Host and path of an "https://" address whose host is only letters, digits, "-" and "."; none
// for anything else (another scheme, a port, user information, an empty host).
std::optional<HttpsAddress> split_https_url(std::string_view address);

// The release host itself, or a host under GitHub's release-file domain.
bool is_accepted_download_host(std::string_view host);

// The reason for a failed transfer by its WinHTTP error code ("it took too long").
std::string download_error_text(uint32_t code);

// "the file could not be written: {}" with the system's description.
std::string write_error_text(std::string_view description);

// The sentence for the outcome, and whether it is a failure.
std::pair<std::string, bool> driver_install_outcome_text(const DriverInstallOutcome& outcome, bool elevated);

// "valid, {signer}, {organization}", or "no signature inside the file".
std::string signature_verdict_text(const std::string& path);
