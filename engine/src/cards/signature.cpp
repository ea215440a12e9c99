/*
 * Turns Windows' trust readings of a file into one verdict, a signer and a creation date, and
 * words them for the user. file_facts reads the creation time and the trust readings, and
 * signature_check picks the verdict: the embedded reading first, the catalog's only when the
 * embedded one holds no signature, and Unsigned or InPackage when neither does. signature_sentence
 * then phrases the result.
 */
#include "cards/signature.h"

#include "base/unicode.h"
#include "sys/files.h"
#include "sys/localtime.h"

std::optional<SignatureVerdict> trust_verdict(uint32_t status, const std::optional<std::string>& signer) {
    // A signer that is present but empty counts as unnamed, so success gives Unknown rather than
    // Signed with a blank name.
    const bool named = signer && !signer->empty();
    switch (status) {
        case 0:
        case cert_e_revocation_failure:
        case crypt_e_revocation_offline:
        case crypt_e_no_revocation_check:
            return named ? SignatureVerdict::Signed : SignatureVerdict::Unknown;
        case trust_e_bad_digest:
            return SignatureVerdict::Changed;
        default:
            // No-signature statuses give none so the caller can try the catalog; any other failure
            // is NotConfirmed when a signer is named.
            if (is_no_signature_status(status)) return std::nullopt;
            return named ? SignatureVerdict::NotConfirmed : SignatureVerdict::Unknown;
    }
}

bool in_package_folder(std::string_view path) { return ascii_ifind(path, "\\windowsapps\\") != std::string_view::npos; }

SignatureCheck signature_check(const FileTrust& trust, std::string_view path, std::optional<LocalTime> created) {
    SignatureCheck check;
    check.created = created;
    if (!trust.checked) return check;  // Unknown

    // Tracks which reading gave the verdict, so the signer is copied from that same reading.
    const TrustReading* reading = &trust.embedded;
    std::optional<SignatureVerdict> verdict = trust_verdict(reading->status, reading->signer);
    if (!verdict && trust.catalog) {
        reading = &*trust.catalog;
        verdict = trust_verdict(reading->status, reading->signer);
    }
    if (!verdict) {
        check.verdict = in_package_folder(path) ? SignatureVerdict::InPackage : SignatureVerdict::Unsigned;
        return check;
    }
    check.verdict = *verdict;
    // Only the two verdicts with a named signer keep it, matching the rule on
    // SignatureCheck::signer.
    if (check.verdict == SignatureVerdict::Signed || check.verdict == SignatureVerdict::NotConfirmed)
        check.signer = reading->signer;
    return check;
}

std::optional<uint64_t> recorded_creation_time(std::optional<uint64_t> file_time) {
    // A time of 0 also fails this test, so both 0 and the epoch give no date.
    if (!file_time || *file_time <= unix_epoch_file_time) return std::nullopt;
    return file_time;
}

SignatureCheck file_facts(const std::string& path) {
    const std::optional<uint64_t> created = recorded_creation_time(file_created(path));
    return signature_check(read_file_trust(path), path, created ? filetime_to_local_time(*created) : std::nullopt);
}

std::string signature_sentence(const SignatureCheck& check, OwnSystem system) {
    // A signer whose name ends in a stop must not end the sentence with two.
    std::string_view signer = check.signer ? trim_white_space(*check.signer) : std::string_view();
    while (signer.ends_with('.')) signer.remove_suffix(1);
    switch (check.verdict) {
        case SignatureVerdict::Signed: return "Signed by " + std::string(signer) + ".";
        case SignatureVerdict::NotConfirmed:
            return "Signed by " + std::string(signer) + ", but Windows could not confirm the certificate.";
        case SignatureVerdict::Changed: return "The file was changed after it was signed.";
        case SignatureVerdict::InPackage:
            return "Not signed on its own. It came in an app package, which Windows checks as a whole.";
        case SignatureVerdict::Unsigned: return "Not signed. Common for small and older programs.";
        case SignatureVerdict::Unknown: break;
    }
    // Unknown, and any value outside the enum, falls through to the platform's wording.
    return system == OwnSystem::Linux ? "Linux programs carry no such signature." : "Could not be checked.";
}

bool is_driver_signer(const FileSignature& signature) {
    // An untrusted signature never counts, whatever names it carries.
    if (!signature.trusted) return false;
    return signature.organization == driver_publisher_organization ||
           ascii_iequals(signature.signer_name, driver_publisher_domain);
}
