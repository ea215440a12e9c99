#pragma once
// Windows' verification of a program file's signature (Authenticode): embedded in the file,
// or vouched for by a system catalog, with the name of the signing certificate.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Statuses of the verification that the wording needs.
constexpr uint32_t trust_e_bad_digest = 0x80096010;             // the file changed after signing
constexpr uint32_t trust_e_nosignature = 0x800B0100;            // no signature
constexpr uint32_t trust_e_subject_form_unknown = 0x800B0001;   // a file form without signatures
constexpr uint32_t trust_e_provider_unknown = 0x800B0003;       // no provider for the file form
constexpr uint32_t cert_e_revoked = 0x800B010C;                 // the signing certificate was revoked
constexpr uint32_t cert_e_revocation_failure = 0x800B010E;      // the revocation cache could not tell
constexpr uint32_t crypt_e_revocation_offline = 0x80092013;     // the revocation server is out of reach
constexpr uint32_t crypt_e_no_revocation_check = 0x80092012;    // the certificate names no revocation check

// Whether a status says that the file (or the catalog asked) holds no signature for it.
bool is_no_signature_status(uint32_t status);

// One verification: Windows' status and the signing certificate's simple display name.
struct TrustReading {
    uint32_t status = 0;
    std::optional<std::string> signer;  // never empty
};

// What Windows says of one file: its embedded signature and, when that check finds none, the
// first catalog round that gives more than "no signature" (SHA-256 first, then the default
// algorithm). Revocation is checked against the local cache only, so nothing waits on the
// network.
struct FileTrust {
    bool checked = false;  // the file opened for reading and Windows checked it
    TrustReading embedded;
    std::optional<TrustReading> catalog;
};
FileTrust read_file_trust(const std::string& path);

// The signer of a file's embedded signature, for the loaders of outside code.
struct FileSignature {
    std::string signer_name;   // simple display name, trimmed; empty when Windows gives none
    std::string organization;  // the certificate's organization ("O"), trimmed; may be empty
    bool trusted = false;      // Windows accepted the signature and its chain
};

// None when the file cannot be opened or carries no signature whose signer Windows can name.
// Revocation is checked against the local cache (nothing waits on the network): a certificate
// the cache knows as revoked is refused; when the cache cannot tell, the signature and its
// chain decide as without the revocation check.
std::optional<FileSignature> check_file_signature(const std::string& path);

// What a verification with revocation checked from the cache says: trusted, refused (revoked
// or any other failure), or not known when only the revocation could not be told.
enum class RevocationVerdict : uint8_t { Trusted, Refused, NotKnown };
RevocationVerdict revocation_verdict(uint32_t status);

// A certificate name as CertGetNameStringW wrote it into a buffer of 256 units: `returned`
// counts the units with the terminating NUL. Below 2 or above 256 gives the empty text; else
// the units before the NUL as UTF-8 (unpaired surrogates become U+FFFD), trimmed.
constexpr uint32_t cert_name_units = 256;
std::string cert_name_from_buffer(std::u16string_view buffer, uint32_t returned);
