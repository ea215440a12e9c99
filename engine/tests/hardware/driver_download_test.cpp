// The driver installer's download against the loopback HTTPS server: what it refuses, that a
// refusal leaves no folder, and that a good download stays held until it is let go.
#include "hardware/driver_install.h"

#include <gtest/gtest.h>

#include "https_test_server.h"
#include "scratch_folder.h"
#include "sys/files.h"
#include "sys/speedtest.h"
#include "signed_files.h"

namespace {

class DriverDownload : public ::testing::Test {
protected:
    void SetUp() override {
#ifdef _WIN32
        server.emplace();
        if (!server->running()) GTEST_SKIP() << "VARNOKE_HTTPS_SERVER is not set (ctest sets it)";
#else
        ASSERT_TRUE(make_localhost_certificate(folder));
        server.emplace(folder);
        ASSERT_TRUE(server->running());
        set_speed_test_ca_file(folder.file("cert.pem"));
#endif
    }
    void TearDown() override { set_speed_test_ca_file({}); }

    InstallerDownload download(const std::string& path, InstallerFolder kind = InstallerFolder::User) {
        return download_driver_installer(target(), kind, [this](const std::string& text) { progress.push_back(text); },
                                         InstallerSource{"localhost", server->port(), server->path(path)});
    }
    std::string target() const { return folder.file("Varnoke-sensors-test"); }

    ScratchFolder folder;
    std::optional<HttpsServer> server;
    std::vector<std::string> progress;
};

std::optional<DriverInstallOutcome> outcome_of(const InstallerDownload& d) {
    if (const auto* outcome = std::get_if<DriverInstallOutcome>(&d)) return *outcome;
    return std::nullopt;
}

}  // namespace

TEST(DriverDownloadAddress, FinalAddressChecks) {
    EXPECT_EQ(split_https_url(installer_address({})), (HttpsAddress{driver_release_host, driver_release_path}));
    EXPECT_EQ(installer_address({"localhost", 8443, "/a"}), "https://localhost:8443/a");
    const std::string asked = "https://localhost:8443/a";
    const struct {
        const char* final_address;
        bool accepted;
    } cases[] = {
        {"https://localhost:8443/a", true},  // not sent on
        {"https://github.com/tervalk/x", true},
        {"https://objects.githubusercontent.com/x?y=1", true},
        {"https://localhost:8443/b", false},  // a port
        {"http://objects.githubusercontent.com/x", false},
        {"https://githubusercontent.com/x", false},
        {"https://example.org/x", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_accepted_final_address(c.final_address, asked), c.accepted) << c.final_address;
}

TEST_F(DriverDownload, FailuresGiveTheirReasonAndLeaveNoFolder) {
    const struct {
        const char* path;
        const char* reason;
    } cases[] = {
        {"/bytes/0", "the file was empty"},
        {"/bytes/67108865", "the file was far larger than an installer"},
        {"/status/404", "GitHub answered 404"},
        {"/missing.exe", "GitHub answered 404"},
#ifndef _WIN32
        // Wine does not tell the final address, so there only the signer check guards.
        {"/redirect/bytes/10", "the download was sent on to a place that is not GitHub"},
#endif
    };
    for (const InstallerFolder kind : {InstallerFolder::User, InstallerFolder::Administrators})
        for (const auto& c : cases) {
            const InstallerDownload d = download(c.path, kind);
            ASSERT_TRUE(outcome_of(d)) << c.path;
            EXPECT_EQ(outcome_of(d)->kind, DriverInstallOutcome::Kind::DownloadFailed) << c.path;
            EXPECT_EQ(outcome_of(d)->reason, c.reason) << c.path;
            EXPECT_EQ(path_kind(target()), PathKind::Missing) << c.path;
        }
    EXPECT_TRUE(progress.empty());
    EXPECT_EQ(driver_install_outcome_text(*outcome_of(download("/status/404")), true).first,
              "The download did not finish (GitHub answered 404). Nothing was installed.");
}

TEST_F(DriverDownload, UnsignedFileOfTheLargestSizeIsCheckedAndDeleted) {
    // Exactly 64 MiB is taken; only the missing signature refuses it.
    for (const InstallerFolder kind : {InstallerFolder::User, InstallerFolder::Administrators}) {
        progress.clear();
        const InstallerDownload d = download("/bytes/67108864", kind);
        ASSERT_TRUE(outcome_of(d));
        EXPECT_EQ(outcome_of(d)->kind, DriverInstallOutcome::Kind::BadSignature);
        EXPECT_EQ(progress, std::vector<std::string>{checking_signature_text});
        EXPECT_EQ(path_kind(target()), PathKind::Missing);
    }
}

#ifdef _WIN32
TEST_F(DriverDownload, OnlyTheDriverPublishersSignatureIsTakenAndTheFileIsHeld) {
    if (signed_file("tervalk.exe").empty()) GTEST_SKIP() << "VARNOKE_SIGNED_FILES is not set (ctest sets it)";
    write_bytes(join_path(server->served(), "other.exe"), read_bytes(signed_file("signed.exe")));
    EXPECT_EQ(outcome_of(download("/other.exe"))->kind, DriverInstallOutcome::Kind::BadSignature);
    EXPECT_EQ(path_kind(target()), PathKind::Missing);

    const std::string bytes = read_bytes(signed_file("tervalk.exe"));
    write_bytes(join_path(server->served(), "PawnIO_setup.exe"), bytes);
    InstallerDownload d = download("/PawnIO_setup.exe");
    auto* installer = std::get_if<DownloadedInstaller>(&d);
    ASSERT_NE(installer, nullptr);
    EXPECT_EQ(installer->path, join_path(target(), "PawnIO_setup.exe"));
    EXPECT_EQ(read_bytes(installer->path), bytes);
    EXPECT_EQ(signature_verdict_text(installer->path), "valid, tervalk, tervalk");
    // Held: no writer and no delete until it is let go.
    EXPECT_FALSE(HeldFile::create_for_writing(installer->path));
    EXPECT_FALSE(remove_file(installer->path));
    installer->file.close();
    EXPECT_TRUE(remove_file(installer->path));

    // Into administrators' folder: removed by its one file and then itself.
    d = download("/PawnIO_setup.exe", InstallerFolder::Administrators);
    installer = std::get_if<DownloadedInstaller>(&d);
    ASSERT_NE(installer, nullptr);
    EXPECT_EQ(read_bytes(installer->path), bytes);
    installer->file.close();
    remove_installer_folder(target(), InstallerFolder::Administrators);
    EXPECT_EQ(path_kind(target()), PathKind::Missing);
}
#endif
