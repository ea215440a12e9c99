#include "hardware/driver_install.h"

#include <gtest/gtest.h>

TEST(DriverInstall, SplitHttpsUrl) {
    const struct {
        const char* address;
        std::optional<HttpsAddress> split;
    } cases[] = {
        {"https://GitHub.COM/a/b", HttpsAddress{"github.com", "/a/b"}},
        {"https://objects.githubusercontent.com", HttpsAddress{"objects.githubusercontent.com", "/"}},
        {"HTTPS://github.com/", std::nullopt},
        {"http://github.com/", std::nullopt},
        {"https://", std::nullopt},
        {"https:/", std::nullopt},
        {"https:///path", std::nullopt},
        {"https://github.com:443/x", std::nullopt},
        {"https://user@github.com/x", std::nullopt},
        {"https://gith\xC3\xBC" "b.com/", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(split_https_url(c.address), c.split) << c.address;
}

TEST(DriverInstall, AcceptedHosts) {
    EXPECT_TRUE(is_accepted_download_host("github.com"));
    EXPECT_TRUE(is_accepted_download_host("GitHub.com"));
    EXPECT_TRUE(is_accepted_download_host("objects.githubusercontent.com"));
    EXPECT_FALSE(is_accepted_download_host("githubusercontent.com"));
    EXPECT_FALSE(is_accepted_download_host("evilgithubusercontent.com"));
    EXPECT_FALSE(is_accepted_download_host("github.com.example.org"));
    EXPECT_FALSE(is_accepted_download_host("example.org"));
}

TEST(DriverInstall, ReasonsAndSentences) {
    EXPECT_EQ(download_error_text(12002), "it took too long");
    EXPECT_EQ(download_error_text(12007), "github.com could not be reached");
    EXPECT_EQ(download_error_text(12030), "the connection to GitHub failed");
    EXPECT_EQ(download_error_text(12175), "GitHub's secure connection could not be checked");
    EXPECT_EQ(download_error_text(4294967295u), "Windows error 4294967295");
    EXPECT_EQ(write_error_text("Access is denied."), "the file could not be written: Access is denied.");
    using Kind = DriverInstallOutcome::Kind;
    EXPECT_EQ(driver_install_outcome_text({Kind::Installed, ""}, true),
              std::pair(std::string("PawnIO is installed. Reading the sensors."), false));
    EXPECT_FALSE(driver_install_outcome_text({Kind::Installed, ""}, false).second);
    EXPECT_EQ(driver_install_outcome_text({Kind::DownloadFailed, "GitHub answered 404"}, true),
              std::pair(std::string("The download did not finish (GitHub answered 404). Nothing was installed."), true));
    EXPECT_TRUE(driver_install_outcome_text({Kind::BadSignature, ""}, true).second);
    EXPECT_EQ(signature_verdict_text("/nonexistent/PawnIO_setup.exe"), "no signature inside the file");
}
