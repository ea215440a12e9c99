#pragma once
// Whether a program file is signed and by whom, and when it came onto the PC, in words for the
// user; and whether a signature is the driver publisher's.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/times.h"
#include "sys/env.h"
#include "sys/trust.h"

// The values are part of the interface; signature_sentence words them in this order.
enum class SignatureVerdict : uint8_t {
    Signed = 0,        // Windows verified the signature and named the signer
    NotConfirmed = 1,  // signed and named, but Windows did not accept it (untrusted, expired, revoked)
    Changed = 2,       // the contents no longer match the signature
    InPackage = 3,     // unsigned, in a package-app folder that Windows checks as a whole
    Unsigned = 4,
    Unknown = 5,       // not readable, or no signer could be named
};

// The result of one check; moved whole from the worker thread to its caller.
struct SignatureCheck {
    SignatureVerdict verdict = SignatureVerdict::Unknown;
    std::optional<std::string> signer;  // present exactly for Signed and NotConfirmed
    std::optional<LocalTime> created;   // the file's creation time in local time
    bool operator==(const SignatureCheck&) const = default;
};

// The verdict of one verification by Windows; none when the status says that the file (or the
// catalog asked) holds no signature for it. The statuses that only say the revocation cache
// could not tell count as success.
std::optional<SignatureVerdict> trust_verdict(uint32_t status, const std::optional<std::string>& signer);

// Whether a path lies in a package-app folder: it holds "\windowsapps\", ASCII case ignored.
bool in_package_folder(std::string_view path);

// The creation time a file system read gave, kept only when it records one: 0 and the Unix
// epoch are what file systems without a creation time give (Linux, shares served from Unix).
std::optional<uint64_t> recorded_creation_time(std::optional<uint64_t> file_time);

// The check of a file from Windows' readings of it, its path and its local creation time.
SignatureCheck signature_check(const FileTrust& trust, std::string_view path, std::optional<LocalTime> created);

// Checks the file at `path` (a full path) again, every call. Never fails: a problem gives
// Unknown or Unsigned and no date. Blocks while Windows searches catalogs: never call it on
// the UI thread.
SignatureCheck file_facts(const std::string& path);

// "Signed by Quemby Ltd.", "Not signed. Common for small and older programs.", ...; a check that
// could not be made is, on Linux, one its programs give no signature for.
std::string signature_sentence(const SignatureCheck& check, OwnSystem system = own_system());

// The driver publisher: its certificates' organization, and the web domain that its
// certificates may carry as their display name instead.
constexpr std::string_view driver_publisher_organization = "tervalk";
constexpr std::string_view driver_publisher_domain = "tervalk.com";

// A trusted signature whose organization is exactly the publisher's, or whose display name is
// the publisher's domain (ASCII case ignored).
bool is_driver_signer(const FileSignature& signature);
