// The look and the download against a real HTTPS server on loopback, with a certificate for
// localhost that the test makes.
#include "settings/updates.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "scratch_folder.h"
#include "sys/sha256.h"

#include "https_test_server.h"

namespace {

class UpdateSteps : public ::testing::Test {
protected:
    void SetUp() override {
#ifdef _WIN32
        server.emplace();
        if (!server->running()) GTEST_SKIP() << "VARNOKE_HTTPS_SERVER is not set (ctest sets it)";
#else
        ASSERT_TRUE(make_localhost_certificate(folder));
        server.emplace(folder);
        ASSERT_TRUE(server->running());
        network.ca_file = folder.file("cert.pem");
#endif
    }

    std::string served() const { return server->served(); }
    std::string root() const { return folder.file("install"); }

    // Serves a list of one version with the package's bytes.
    UpdateRelease serve(const std::string& version, const std::string& package_bytes) {
        UpdateRelease release{version, "- Faster", "varnoke-" + version + ".exe", package_bytes.size(),
                              sha256_hex(package_bytes)};
        nlohmann::json feed = {{"releases",
                                {{{"version", release.version},
                                  {"notes", release.notes},
                                  {"package", release.package},
                                  {"size", release.size},
                                  {"sha256", release.sha256}}}}};
        write_bytes(join_path(served(), "releases"), feed.dump());
        write_bytes(join_path(served(), release.package), package_bytes);
        return release;
    }

    LookResult look(const std::string& feed) {
        return update_look_step(LookRequest{UpdateConfig{feed, root()}, 1, true}, network);
    }

    std::vector<nlohmann::json> requests() const {
        std::vector<nlohmann::json> lines;
        std::istringstream in(read_bytes(server->log()));
        for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
        return lines;
    }

    ScratchFolder folder;
    std::optional<HttpsServer> server;
    UpdateNetwork network;
};

std::optional<UpdateErrorKind> kind_of(const LookResult& r) {
    if (!r.error) return std::nullopt;
    return r.error->kind;
}

// What a failed look said, for a failing check's message.
std::string said(const LookResult& r) { return r.error ? r.error->message : std::string(); }

}  // namespace

TEST_F(UpdateSteps, LooksSortTheirAnswers) {
    serve("9.0.0", "package");
    const LookResult newer = look(server->url("/releases"));
    ASSERT_EQ(kind_of(newer), std::nullopt) << said(newer);
    ASSERT_TRUE(newer.release);
    EXPECT_EQ(newer.release->version, "9.0.0");
    EXPECT_EQ(newer.installed_version, installed_version());

    // Through the state machine: newer offers, equal is up to date.
    UpdateEnv env{[] { return uint64_t{100}; }, [] { return std::string("09:05"); }, [](LookRequest) { return true; },
                  [](DownloadRequest) { return true; }, {}, {}, {}};
    Settings settings;
    UpdateFields f = initial_update_fields(UpdateConfig{server->url("/releases"), root()}, true, settings, 0);
    start_update_check(f, env, true);
    LookResult r = newer;
    r.generation = f.generation;
    on_look_result(f, settings, env, r);
    EXPECT_EQ(f.state.kind, UpdateStateKind::Offered);

    serve(std::string(installed_version()), "package");
    start_update_check(f, env, false);
    r = look(server->url("/releases"));
    r.generation = f.generation;
    on_look_result(f, settings, env, r);
    EXPECT_EQ(f.state.kind, UpdateStateKind::UpToDate);

    write_bytes(join_path(served(), "broken"), "{\"releases\": [");
    const struct {
        std::string path;
        UpdateErrorKind kind;
    } failures[] = {
        {"/status/404", UpdateErrorKind::NotFound},
        {"/missing", UpdateErrorKind::NotFound},
        {"/status/429", UpdateErrorKind::AskedToWait},
        {"/broken", UpdateErrorKind::Unreadable},
    };
    for (const auto& c : failures) EXPECT_EQ(kind_of(look(server->url(c.path))), c.kind) << c.path;
}

TEST_F(UpdateSteps, AUrlLookSendsOnlyTheAgent) {
    serve("9.0.0", "package");
    const LookResult r = look(server->url("/releases"));
    ASSERT_FALSE(r.error) << said(r);
    const auto lines = requests();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["path"], "/releases");
    for (const auto& header : lines[0]["headers"]) {
        const std::string name = header[0];
        // Transport headers (WinHTTP adds Connection) carry nothing about the user.
        EXPECT_TRUE(name == "Host" || name == "User-Agent" || name == "Accept" || name == "Connection") << name;
        if (name == "User-Agent") {
            EXPECT_EQ(header[1], "Varnoke/" + std::string(installed_version()));
        }
    }
}

TEST_F(UpdateSteps, PlainAddressesAndOfflineLooks) {
    const LookResult plain = look("http://localhost:1/releases");
    ASSERT_TRUE(plain.error);
    EXPECT_EQ(plain.error->kind, UpdateErrorKind::Other);
    EXPECT_NE(plain.error->message.find("only secure (https) addresses"), std::string::npos);

    EXPECT_EQ(kind_of(look("https://nowhere.invalid/releases")), UpdateErrorKind::NoConnection);
    EXPECT_EQ(kind_of(look("https://localhost:1/releases")), UpdateErrorKind::NoConnection);
    EXPECT_TRUE(requests().empty());
}

TEST_F(UpdateSteps, OnlyAMatchingSignedPackageIsKept) {
    const UpdateRelease release = serve("9.0.0", "MZ package bytes");
    const UpdateConfig config{server->url("/releases"), root()};
    const auto signed_ok = [](const std::string&) { return true; };
    const auto unsigned_package = [](const std::string&) { return false; };
    const std::string staged = join_path(package_store(root()), release.package);

    UpdateRelease changed = release;
    changed.sha256 = sha256_hex("other bytes");
    UpdateRelease longer = release;
    longer.size += 1;
    const struct {
        const char* what;
        UpdateRelease release;
        PackageSignatureCheck check;
    } mismatches[] = {
        {"changed", changed, signed_ok},
        {"size", longer, signed_ok},
        {"unsigned or wrongly signed", release, unsigned_package},
    };
    for (const auto& c : mismatches) {
        const DownloadResult r = update_download_step(DownloadRequest{config, c.release, 3}, network, c.check);
        ASSERT_TRUE(r.error) << c.what;
        EXPECT_EQ(r.error->kind, UpdateErrorKind::Mismatch) << c.what << ": " << r.error->message;
        EXPECT_FALSE(exists(staged)) << c.what;
        EXPECT_FALSE(exists(staged + ".tmp")) << c.what;
        EXPECT_FALSE(exists(staged_record_path(package_store(root())))) << c.what;
    }
    // The real check: this build's own signer check accepts no unsigned package.
    EXPECT_TRUE(update_download_step(DownloadRequest{config, release, 3}, network, signed_by_release_signer).error);
    EXPECT_FALSE(exists(staged));

    const DownloadResult good = update_download_step(DownloadRequest{config, release, 4}, network, signed_ok);
    ASSERT_FALSE(good.error) << good.error->message;
    EXPECT_EQ(good.generation, 4u);
    EXPECT_EQ(read_bytes(staged), "MZ package bytes");
    // The next start finds it by its record.
    EXPECT_EQ(read_staged_record(package_store(root())), (StagedRecord{release, {}}));

    // A newer download takes the record's place and its package goes; the old one is not left behind.
    const UpdateRelease newer = serve("9.1.0", "MZ newer bytes");
    EXPECT_FALSE(update_download_step(DownloadRequest{config, newer, 5}, network, signed_ok).error);
    EXPECT_EQ(read_staged_record(package_store(root())), (StagedRecord{newer, {}}));
    EXPECT_EQ(read_bytes(join_path(package_store(root()), newer.package)), "MZ newer bytes");
    EXPECT_FALSE(exists(staged));
}
