// The signature check against Wine's real WinVerifyTrust, over files signed in this run
// (cmake/sign-test-files: a throwaway certificate, a changed byte, an unsigned copy).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "cards/signature.h"
#include "scratch_folder.h"
#include "sys/trust.h"
#include "signed_files.h"

TEST(TrustOnWindows, VerdictsOfSignedChangedAndUnsignedFiles) {
    if (signed_file("signed.exe").empty()) GTEST_SKIP() << "VARNOKE_SIGNED_FILES is not set (ctest sets it)";
    ASSERT_TRUE(exists(signed_file("signed.exe"))) << signed_file("signed.exe");

    const SignatureCheck signed_check = file_facts(signed_file("signed.exe"));
    EXPECT_EQ(signed_check.verdict, SignatureVerdict::Signed);
    EXPECT_EQ(signed_check.signer, "Varnoke Test Signer");
    EXPECT_TRUE(signed_check.created);
    EXPECT_EQ(signature_sentence(signed_check), "Signed by Varnoke Test Signer.");

    const SignatureCheck changed = file_facts(signed_file("changed.exe"));
    EXPECT_EQ(changed.verdict, SignatureVerdict::Changed);
    EXPECT_FALSE(changed.signer);

    const SignatureCheck unsigned_check = file_facts(signed_file("unsigned.exe"));
    EXPECT_EQ(unsigned_check.verdict, SignatureVerdict::Unsigned);
    EXPECT_FALSE(unsigned_check.signer);

    ScratchFolder folder;
    const std::string package = folder.file("WindowsApps");
    std::filesystem::create_directories(fs_path(package));
    const std::string packaged = package + "\\notes.exe";
    std::filesystem::copy_file(fs_path(signed_file("unsigned.exe")), fs_path(packaged));
    EXPECT_EQ(file_facts(packaged).verdict, SignatureVerdict::InPackage);
}

TEST(TrustOnWindows, MissingFileHasNoVerdictAndNoDate) {
    ScratchFolder folder;
    const SignatureCheck check = file_facts(folder.file("missing.exe"));
    EXPECT_EQ(check.verdict, SignatureVerdict::Unknown);
    EXPECT_FALSE(check.created);
    EXPECT_FALSE(check_file_signature(folder.file("missing.exe")));
}

TEST(TrustOnWindows, SignerOfAFile) {
    if (signed_file("signed.exe").empty()) GTEST_SKIP() << "VARNOKE_SIGNED_FILES is not set (ctest sets it)";
    const std::optional<FileSignature> signature = check_file_signature(signed_file("signed.exe"));
    ASSERT_TRUE(signature);
    EXPECT_EQ(signature->signer_name, "Varnoke Test Signer");
    EXPECT_EQ(signature->organization, "Varnoke Test Org");
    EXPECT_TRUE(signature->trusted);
    EXPECT_FALSE(is_driver_signer(*signature));

    EXPECT_FALSE(check_file_signature(signed_file("unsigned.exe")));
}
