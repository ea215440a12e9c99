#include "hardware/driver_install.h"

#include <fmt/format.h>

#include <chrono>
#include <thread>
#include <vector>

#include "base/text.h"
#include "base/unicode.h"
#include "cards/signature.h"
#include "sys/env.h"
#include "sys/error_text.h"
#include "sys/files.h"
#include "sys/folder_list.h"
#include "sys/folders.h"
#include "sys/speedtest.h"
#include "sys/trust.h"

namespace {

constexpr std::string_view release_file_domain = "githubusercontent.com";

bool host_character(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

}  // namespace

std::optional<HttpsAddress> split_https_url(std::string_view address) {
    constexpr std::string_view scheme = "https://";
    if (address.size() < scheme.size() || !address.starts_with(scheme)) return std::nullopt;
    const std::string_view rest = address.substr(scheme.size());
    const size_t slash = rest.find('/');
    const std::string_view host = rest.substr(0, slash);
    if (host.empty()) return std::nullopt;
    for (char c : host)
        if (!host_character(c)) return std::nullopt;
    return HttpsAddress{ascii_lower(host), slash == std::string_view::npos ? "/" : std::string(rest.substr(slash))};
}

bool is_accepted_download_host(std::string_view host) {
    const std::string lower = ascii_lower(host);
    if (lower == driver_release_host) return true;
    return lower.size() > release_file_domain.size() + 1 && lower.ends_with(release_file_domain) &&
           lower[lower.size() - release_file_domain.size() - 1] == '.';
}

std::string download_error_text(uint32_t code) {
    switch (code) {
        case 12002: return "it took too long";
        case 12007: return fmt::format("{} could not be reached", driver_release_host);
        case 12029: case 12030: return "the connection to GitHub failed";
        case 12045: case 12169: case 12175: return "GitHub's secure connection could not be checked";
        default: return fmt::format("Windows error {}", code);
    }
}

std::string write_error_text(std::string_view description) {
    return fmt::format("the file could not be written: {}", description);
}

std::pair<std::string, bool> driver_install_outcome_text(const DriverInstallOutcome& outcome, bool elevated) {
    using Kind = DriverInstallOutcome::Kind;
    switch (outcome.kind) {
        case Kind::Installed:
            return {elevated ? "PawnIO is installed. Reading the sensors."
                             : "PawnIO is installed. Windows lets Varnoke use it only with administrator rights.",
                    false};
        case Kind::Declined: return {"Windows' permission prompt was declined, so nothing was installed.", true};
        case Kind::InstallerClosed: return {"The installer closed without installing PawnIO.", true};
        case Kind::BadSignature:
            return {"The download did not carry tervalk's signature, so Varnoke deleted it and installed nothing.", true};
        case Kind::DownloadFailed:
            return {fmt::format("The download did not finish ({}). Nothing was installed.", outcome.reason), true};
        case Kind::InstallerNotStarted:
            return {fmt::format("The installer did not start ({}). Nothing was installed.", outcome.reason), true};
    }
    return {{}, true};
}

std::string signature_verdict_text(const std::string& path) {
    const auto signature = check_file_signature(path);
    if (!signature) return "no signature inside the file";
    return fmt::format("{}, {}, {}", signature->trusted ? "valid" : "not valid", signature->signer_name,
                       signature->organization);
}

std::string installer_address(const InstallerSource& source) {
    if (source.port == 443) return fmt::format("https://{}{}", source.host, source.path);
    return fmt::format("https://{}:{}{}", source.host, source.port, source.path);
}

bool is_accepted_final_address(std::string_view final_address, std::string_view asked) {
    if (final_address == asked) return true;
    const std::optional<HttpsAddress> split = split_https_url(final_address);
    return split && is_accepted_download_host(split->host);
}

namespace {

constexpr size_t read_buffer_bytes = 65'536;

// Fetches the body into target; the reason when it failed.
std::optional<std::string> fetch_installer(const InstallerSource& source, const std::string& target) {
    if (!split_https_url(fmt::format("https://{}{}", source.host, source.path))) return "the address is not https";
    // Resolving, connecting and sending 15 s, receiving 30 s.
    Result<SpeedSession> session = open_speed_session(source.host, source.port, 15'000, 30'000, 15'000);
    if (!session) return download_error_text(session.error().code);
    Result<SpeedRequest> request = open_speed_request(*session, "GET", source.path);
    if (!request) return download_error_text(request.error().code);
    follow_redirects(*request);
    if (Result<void> sent = send_speed_request(*request, false, 0); !sent) return download_error_text(sent.error().code);
    if (Result<void> answered = receive_answer(*request); !answered) return download_error_text(answered.error().code);
    // A status Windows does not give counts as 0.
    if (const uint32_t status = answer_status(*request).value_or(0); status != 200)
        return fmt::format("GitHub answered {}", status);
    // Without an answer (Wine) the signer check is the only guard.
    if (const std::optional<std::string> final = final_address(*request);
        final && !is_accepted_final_address(valid_utf8(*final), installer_address(source)))
        return "the download was sent on to a place that is not GitHub";

    Result<HeldFile> file = HeldFile::create_for_writing(target);
    if (!file) return write_error_text(system_error_text(file.error().code));
    std::vector<char> buffer(read_buffer_bytes, '\0');
    uint64_t total = 0;
    for (;;) {
        Result<uint64_t> got = read_speed_data(*request, buffer.data(), buffer.size());
        if (!got) return download_error_text(got.error().code);
        if (*got == 0) break;
        if (total + *got > largest_installer_bytes) return "the file was far larger than an installer";
        if (Result<void> written = file->write(std::string_view(buffer.data(), static_cast<size_t>(*got))); !written)
            return write_error_text(system_error_text(written.error().code));
        total += *got;
    }
    if (total == 0) return "the file was empty";
    return std::nullopt;
}

}  // namespace

Result<void> make_installer_folder(const std::string& folder, InstallerFolder kind) {
    remove_installer_folder(folder, kind);
    return kind == InstallerFolder::User ? create_private_folder(folder) : create_administrators_folder(folder);
}

void remove_installer_folder(const std::string& folder, InstallerFolder kind) {
    if (kind == InstallerFolder::User) {
        (void)remove_folder_tree(folder);
        return;
    }
    // The installer that just ended (or a scanner reading it) may hold it or its folder, its
    // working folder, for a moment.
    for (const uint32_t wait_ms : rename_retry_waits_ms) {
        if (remove_file_and_folder(folder, driver_installer_name)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(wait_ms));
    }
    (void)remove_file_and_folder(folder, driver_installer_name);
}

InstallerDownload download_driver_installer(const std::string& folder, InstallerFolder kind,
                                            const std::function<void(const std::string&)>& progress,
                                            const InstallerSource& source) {
    // Made new right before the download. The user's own folder also admits SYSTEM and
    // administrators (the elevated installer may run as another user), and other programs of
    // the user can still put files in it: it is checked again right before the installer starts.
    if (Result<void> made = make_installer_folder(folder, kind); !made)
        return DriverInstallOutcome{DriverInstallOutcome::Kind::DownloadFailed,
                                    fmt::format("the folder could not be made: {}", system_error_text(made.error().code))};
    const std::string target = join_path(folder, driver_installer_name);
    if (const std::optional<std::string> reason = fetch_installer(source, target)) {
        remove_installer_folder(folder, kind);
        return DriverInstallOutcome{DriverInstallOutcome::Kind::DownloadFailed, *reason};
    }
    if (progress) progress(checking_signature_text);
    // Held from before the check until the installer has started: nobody can swap it between.
    Result<HeldFile> held = HeldFile::hold_for_reading(target);
    std::optional<FileSignature> signature;
    if (held) signature = check_file_signature(target);
    if (!signature || !is_driver_signer(*signature)) {
        if (held) held->close();
        remove_installer_folder(folder, kind);
        return DriverInstallOutcome{DriverInstallOutcome::Kind::BadSignature, {}};
    }
    return DownloadedInstaller{target, std::move(*held)};
}

std::optional<std::string> installer_start_refusal(const Result<std::vector<FolderEntry>>& folder,
                                                   std::string_view installer_name,
                                                   const std::optional<FileSignature>& signature) {
    if (!folder) return fmt::format("its folder could not be read: {}", system_error_text(folder.error().code));
    for (const FolderEntry& entry : *folder)
        if (entry.is_folder || !entry.valid_name || !ascii_iequals(entry.name, installer_name))
            return "something else was put in its folder";
    if (folder->size() != 1) return "it was gone from its folder";
    if (!signature || !is_driver_signer(*signature)) return "its signature no longer checks";
    return std::nullopt;
}

std::optional<std::string> check_installer_before_start(const std::string& installer) {
    return installer_start_refusal(list_folder_names(parent_folder(installer)), driver_installer_name,
                                   check_file_signature(installer));
}
