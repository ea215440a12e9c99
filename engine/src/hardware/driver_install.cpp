#include "hardware/driver_install.h"

#include <fmt/format.h>

#include "base/unicode.h"
#include "sys/trust.h"

namespace {

constexpr std::string_view release_file_domain = "githubusercontent.com";

bool host_character(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

}  // namespace

std::string driver_release_address() { return fmt::format("https://{}{}", driver_release_host, driver_release_path); }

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
