#pragma once
// The driver installer's address checks, the reasons of a failed download, and the sentences
// that tell the user how an install ended.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "sys/folder_list.h"
#include "sys/folders.h"
#include "sys/held_file.h"
#include "sys/trust.h"

struct DriverInstallOutcome {
    enum class Kind { Installed, Declined, InstallerClosed, BadSignature, DownloadFailed, InstallerNotStarted };
    Kind kind = Kind::Installed;
    std::string reason;  // DownloadFailed and InstallerNotStarted
};

constexpr const char* driver_installer_name = "PawnIO_setup.exe";
constexpr const char* driver_release_host = "github.com";
constexpr const char* driver_release_path = "/tervalk/PawnIO.Setup/releases/latest/download/PawnIO_setup.exe";
constexpr uint64_t largest_installer_bytes = 64ull * 1024 * 1024;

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

// Where the installer is fetched from: the release address; tests give a loopback server.
struct InstallerSource {
    std::string host = driver_release_host;
    uint16_t port = 443;
    std::string path = driver_release_path;
};

// The source's address: "https://{host}{path}", with ":{port}" after the host unless it is 443.
std::string installer_address(const InstallerSource& source);

// Whether the address the download finally came from may be used: the address asked for, or an
// https address on an accepted host.
bool is_accepted_final_address(std::string_view final_address, std::string_view asked);

// The downloaded installer, held open (sharing reading only) since its signature was checked,
// so that nothing can change it before it is started.
struct DownloadedInstaller {
    std::string path;
    HeldFile file;
};
using InstallerDownload = std::variant<DownloadedInstaller, DriverInstallOutcome>;

// Why the installer must not start: its folder (listed, or why not) holds anything but the
// installer itself, a DLL beside it being loaded by it with administrator rights; or its
// signature, checked again, is not the driver maker's. None when it may start.
std::optional<std::string> installer_start_refusal(const Result<std::vector<FolderEntry>>& folder,
                                                   std::string_view installer_name,
                                                   const std::optional<FileSignature>& signature);
// The same over the folder of the downloaded installer (driver_installer_name) and its
// signature as they are now.
std::optional<std::string> check_installer_before_start(const std::string& installer);

constexpr const char* checking_signature_text = "Checking that tervalk signed the download.";

// Who can change the folder the installer is put in, which decides how it is made and removed.
enum class InstallerFolder : uint8_t {
    // The user's own (create_private_folder); whatever is there is removed with all inside.
    User,
    // Administrators' alone (create_administrators_folder): removed by deleting the installer
    // and then the empty folder, never anything else (the program runs elevated).
    Administrators,
};

// Makes folder new as kind says, after removing what an earlier set-up left there.
Result<void> make_installer_folder(const std::string& folder, InstallerFolder kind);
// Removes folder as kind says; a failure leaves it. The administrators' folder is tried again
// for about a second, as a program that just ended may hold it for a moment.
void remove_installer_folder(const std::string& folder, InstallerFolder kind);

// Fetches the installer into folder (made new: make_installer_folder) and checks its size and
// signer; progress, when given, gets the line said before the signature check. Any failure
// leaves no folder behind (unless it could not be made) and gives DownloadFailed with its
// reason or BadSignature; on success the caller removes the folder after the installer ran.
InstallerDownload download_driver_installer(const std::string& folder, InstallerFolder kind,
                                            const std::function<void(const std::string&)>& progress,
                                            const InstallerSource& source = {});

// "valid, {signer}, {organization}", or "no signature inside the file".
std::string signature_verdict_text(const std::string& path);
