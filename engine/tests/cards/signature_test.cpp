/*
 * Tests how trust readings become a SignatureCheck and a sentence. trust_verdict turns one status
 * and signer into a verdict or none. signature_check takes the embedded reading, falls back to the
 * catalog one when that gives none, and otherwise calls the file Unsigned or InPackage by its
 * path. signature_sentence words the result per system. Creation times, driver signers and a
 * missing file are covered too.
 */
#include "cards/signature.h"

#include <gtest/gtest.h>

namespace {

// No verdict: the reading says nothing by itself, so signature_check goes on to the catalog
// reading or the path.
constexpr std::optional<SignatureVerdict> none = std::nullopt;

}  // namespace

TEST(Signature, VerdictOfStatusAndSigner) {
    using V = SignatureVerdict;
    struct Case {
        uint32_t status;
        std::optional<std::string> signer;
        std::optional<SignatureVerdict> verdict;
    };
    // The cases show each rule: status 0 is Signed only with a non-empty signer; revocation-check
    // failures still count; revoked and chain errors give NotConfirmed only when a signer was
    // read, else Unknown; a bad digest is Changed with or without one.
    const Case cases[] = {
        {0, "Quemby Ltd", V::Signed},
        {0, std::nullopt, V::Unknown},
        {0, "", V::Unknown},
        // The revocation cache could not tell: the signature still counts.
        {cert_e_revocation_failure, "Quemby Ltd", V::Signed},
        {crypt_e_revocation_offline, "Quemby Ltd", V::Signed},
        {crypt_e_no_revocation_check, "Quemby Ltd", V::Signed},
        {crypt_e_revocation_offline, std::nullopt, V::Unknown},
        {cert_e_revoked, "Quemby Ltd", V::NotConfirmed},
        {cert_e_revoked, std::nullopt, V::Unknown},
        {trust_e_bad_digest, "Quemby Ltd", V::Changed},
        {trust_e_bad_digest, std::nullopt, V::Changed},
        {trust_e_nosignature, "Quemby Ltd", none},
        {trust_e_nosignature, std::nullopt, none},
        {trust_e_subject_form_unknown, std::nullopt, none},
        {trust_e_provider_unknown, "Quemby Ltd", none},
        {0x800B0109, "Quemby Ltd", V::NotConfirmed},  // untrusted root
        {0x800B0101, "Quemby Ltd", V::NotConfirmed},  // expired
        {0x800B0111, "Quemby Ltd", V::NotConfirmed},  // explicitly distrusted
        {0x800B0109, std::nullopt, V::Unknown},
        {0x80004005, std::nullopt, V::Unknown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(trust_verdict(c.status, c.signer), c.verdict) << std::hex << c.status << " " << c.signer.value_or("-");
}

TEST(Signature, CheckFromReadings) {
    using V = SignatureVerdict;
    const LocalTime created{2023, 6, 7, 10, 30};
    const std::string app = R"(C:\Program Files\Quemby\editor.exe)";
    const std::string packaged = R"(C:\PROGRAM FILES\WINDOWSAPPS\Quemby.Notes_1.0\notes.exe)";
    const TrustReading no_signature{trust_e_nosignature, std::nullopt};
    struct Case {
        const char* what;
        FileTrust trust;
        std::string path;
        SignatureCheck check;
    };
    // A default FileTrust gives Unknown whatever its readings. A changed file loses its signer
    // even though one was read. The package folder is matched in any letter case, and an empty
    // path counts as Unsigned.
    const Case cases[] = {
        {"not opened", FileTrust{}, app, {V::Unknown, std::nullopt, created}},
        {"embedded", {true, {0, "Quemby Ltd"}, std::nullopt}, app, {V::Signed, "Quemby Ltd", created}},
        {"changed drops the signer", {true, {trust_e_bad_digest, "Quemby Ltd"}, std::nullopt}, app,
         {V::Changed, std::nullopt, created}},
        {"rejected", {true, {0x800B0109, "Quemby Ltd"}, std::nullopt}, app, {V::NotConfirmed, "Quemby Ltd", created}},
        {"through a catalog", {true, no_signature, TrustReading{0, "Windows Publisher"}}, app,
         {V::Signed, "Windows Publisher", created}},
        {"catalog rejects", {true, no_signature, TrustReading{cert_e_revoked, "Old Signer"}}, app,
         {V::NotConfirmed, "Old Signer", created}},
        {"unsigned", {true, no_signature, std::nullopt}, app, {V::Unsigned, std::nullopt, created}},
        {"unsigned in a package, capitals", {true, no_signature, std::nullopt}, packaged,
         {V::InPackage, std::nullopt, created}},
        {"empty path", {true, no_signature, std::nullopt}, "", {V::Unsigned, std::nullopt, created}},
    };
    for (const Case& c : cases) EXPECT_EQ(signature_check(c.trust, c.path, created), c.check) << c.what;
    // Without a creation time the check carries none, however it is signed.
    EXPECT_FALSE(signature_check({true, {0, "Quemby Ltd"}, std::nullopt}, app, std::nullopt).created);
}

// Only times after the Unix epoch in file-time units are kept: 0 and the epoch itself read as
// nothing, while 10,000,000 past it is kept.
TEST(Signature, RecordedCreationTime) {
    const struct {
        std::optional<uint64_t> read;
        std::optional<uint64_t> kept;
    } cases[] = {
        {std::nullopt, std::nullopt},
        {0, std::nullopt},
        {unix_epoch_file_time, std::nullopt},
        {unix_epoch_file_time + 10'000'000, unix_epoch_file_time + 10'000'000},
        {133'000'000'000'000'000, 133'000'000'000'000'000},
    };
    for (const auto& c : cases) EXPECT_EQ(recorded_creation_time(c.read), c.kept) << c.read.value_or(1);
}

// WindowsApps must be a whole path component, in any case, with more path after it: the folder
// itself and a component that only ends in it do not count.
TEST(Signature, PackageFolder) {
    EXPECT_TRUE(in_package_folder(R"(C:\Program Files\WindowsApps\a\b.exe)"));
    EXPECT_TRUE(in_package_folder(R"(d:\windowsapps\b.exe)"));
    EXPECT_FALSE(in_package_folder(R"(C:\WindowsApps)"));
    EXPECT_FALSE(in_package_folder(R"(C:\MyWindowsApps\b.exe)"));
    EXPECT_FALSE(in_package_folder(""));
}

// The signer is trimmed of surrounding spaces and trailing periods before one period is added, so
// three trailing periods become one; before the comma of NotConfirmed that period goes too.
TEST(Signature, Sentences) {
    using V = SignatureVerdict;
    struct Case {
        SignatureVerdict verdict;
        std::optional<std::string> signer;
        const char* sentence;
    };
    const Case cases[] = {
        {V::Signed, "Quemby Ltd", "Signed by Quemby Ltd."},
        {V::Signed, "Quemby Inc. ", "Signed by Quemby Inc."},
        {V::Signed, " Quemby Co... ", "Signed by Quemby Co."},
        {V::NotConfirmed, "Quemby Ltd", "Signed by Quemby Ltd, but Windows could not confirm the certificate."},
        {V::NotConfirmed, "Quemby Inc.", "Signed by Quemby Inc, but Windows could not confirm the certificate."},
        {V::Changed, std::nullopt, "The file was changed after it was signed."},
        {V::InPackage, std::nullopt,
         "Not signed on its own. It came in an app package, which Windows checks as a whole."},
        {V::Unsigned, std::nullopt, "Not signed. Common for small and older programs."},
        {V::Unknown, std::nullopt, "Could not be checked."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(signature_sentence({c.verdict, c.signer, std::nullopt}, OwnSystem::Windows), c.sentence);
    // Linux checks no program file: it says so instead, and words a verdict it never gives alike.
    EXPECT_EQ(signature_sentence({V::Unknown, std::nullopt, std::nullopt}, OwnSystem::Linux),
              "Linux programs carry no such signature.");
    EXPECT_EQ(signature_sentence({V::Unsigned, std::nullopt, std::nullopt}, OwnSystem::Linux),
              "Not signed. Common for small and older programs.");
}

// A trusted chain is required. Then either the organization equals the expected one exactly, or
// the signer name is the expected domain as a whole, in any case; a longer name that starts with
// it fails.
TEST(Signature, DriverSigner) {
    struct Case {
        FileSignature signature;
        bool accepted;
    };
    const Case cases[] = {
        {{"Tervalk Software", "tervalk", true}, true},
        {{"Tervalk Software", "tervalk", false}, false},  // the chain is not trusted
        {{"Tervalk Software", "Tervalk", true}, false},  // the organization must match exactly
        {{"TERVALK.COM", "Tervalk", true}, true},        // the domain in any letter case
        {{"tervalk.com", "", true}, true},               // no organization attribute
        {{"tervalk.com", "", false}, false},
        {{"tervalk.com.evil", "", true}, false},
        {{"Someone Else", "", true}, false},
        {{"", " tervalk", true}, false},
        {{}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(is_driver_signer(c.signature), c.accepted)
            << c.signature.signer_name << " / " << c.signature.organization << " / " << c.signature.trusted;
}

// A missing file gives Unknown, not Unsigned, with no signer or time.
TEST(Signature, MissingFileCannotBeChecked) {
    const SignatureCheck check = file_facts("/no/such/folder/varnoke-missing.exe");
    EXPECT_EQ(check.verdict, SignatureVerdict::Unknown);
    EXPECT_FALSE(check.signer);
    EXPECT_FALSE(check.created);
}
