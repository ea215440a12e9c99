#include "settings/updates.h"

#include <gtest/gtest.h>

#include "scratch_folder.h"
#include "sys/sha256.h"

namespace {

const std::string bytes = "MZ version 2";
const UpdateRelease release2{"2.0.0", "- Faster", "varnoke-2.0.0.exe", bytes.size(), sha256_hex(bytes)};

bool signed_ok(const std::string&) { return true; }
bool not_signed(const std::string&) { return false; }

Settings in_mode(UpdatesMode mode) {
    Settings settings;
    settings.updates = mode;
    return settings;
}

}  // namespace

TEST(StagedUpdate, RecordRoundTripAndRefusals) {
    const StagedRecord plain{release2, {}};
    const StagedRecord failed{release2, "Could not move C:\\V\\current\\varnoke.exe aside"};
    for (const StagedRecord& r : {plain, failed}) EXPECT_EQ(parse_staged_record(staged_record_text(r)), r);

    const std::string sha = release2.sha256;
    for (const std::string& broken : {
             std::string(),
             std::string("{"),
             std::string(R"({"version": "2.0.0", "package": "v.exe", "size": 1})"),
             R"({"version": "2.0.0", "package": "..\\varnoke.exe", "size": 1, "sha256": ")" + sha + R"("})",
             R"({"version": "2 0", "package": "v.exe", "size": 1, "sha256": ")" + sha + R"("})",
             R"({"version": "2.0.0", "package": "v.exe", "size": 1, "sha256": ")" + sha + R"(", "failure": 5})",
             R"([{"version": "2.0.0", "package": "v.exe", "size": 1, "sha256": ")" + sha + R"("}])",
         })
        EXPECT_EQ(parse_staged_record(broken), std::nullopt) << broken;
}

TEST(StagedUpdate, TheUpdaterOnlyMarksTheRecordOfItsPackage) {
    ScratchFolder store;
    const std::string other = store.file("varnoke-3.0.0.exe");
    const std::string mine = store.file(release2.package);
    ASSERT_TRUE(write_staged_record(store.path(), StagedRecord{release2, {}}).ok());

    staged_package_failed(other, "the checksum did not match");
    staged_package_put_in_place(other);
    EXPECT_EQ(read_staged_record(store.path()), (StagedRecord{release2, {}}));

    staged_package_failed(mine, "");
    ASSERT_TRUE(read_staged_record(store.path()));
    EXPECT_EQ(read_staged_record(store.path())->failure, "The update could not be put in place");
    staged_package_put_in_place(mine);
    EXPECT_FALSE(exists(staged_record_path(store.path())));
}

// A package downloaded in an earlier run, in an installation's store, at the next start.
TEST(StagedUpdate, StartPutsOnlyACheckedNewerPackageInPlace) {
    const UpdateConfig installed{"https://localhost/feed", std::nullopt};
    const UpdateConfig test_root{"https://localhost/feed", "C:\\t"};
    const UpdateError no_updater{UpdateErrorKind::Other, "Windows would not start the updater"};
    StagedRecord old_version{release2, {}};
    old_version.release.version = "1.0.0";
    const StagedRecord refused_before{release2, "Could not move C:\\V\\current\\varnoke.exe aside"};

    enum class Left { Both, None, Record };
    const struct {
        const char* what;
        UpdatesMode mode;
        UpdateConfig config;
        bool installed;
        std::optional<std::string> record;  // the record's text; none: no record
        std::string package_bytes;          // empty: no package
        PackageSignatureCheck check;
        std::optional<UpdateError> apply_error;
        bool applied;
        std::optional<UpdateErrorKind> shown;  // the failure the updates section shows
        Left left;
    } cases[] = {
        {"good", UpdatesMode::Auto, installed, true, staged_record_text({release2, {}}), bytes, signed_ok, {}, true, {}, Left::Both},
        {"tell waits", UpdatesMode::Tell, installed, true, staged_record_text({release2, {}}), bytes, signed_ok, {}, false, {}, Left::Both},
        {"never waits", UpdatesMode::Never, installed, true, staged_record_text({release2, {}}), bytes, signed_ok, {}, false, {}, Left::Both},
        {"test root", UpdatesMode::Auto, test_root, true, staged_record_text({release2, {}}), bytes, signed_ok, {}, false, {}, Left::Both},
        {"not installed", UpdatesMode::Auto, installed, false, staged_record_text({release2, {}}), bytes, signed_ok, {}, false, {}, Left::Both},
        {"nothing waits", UpdatesMode::Auto, installed, true, std::nullopt, bytes, signed_ok, {}, false, {}, Left::Both},
        {"updater does not start", UpdatesMode::Auto, installed, true, staged_record_text({release2, {}}), bytes, signed_ok,
         no_updater, true, UpdateErrorKind::Other, Left::Both},
        {"changed since download", UpdatesMode::Auto, installed, true, staged_record_text({release2, {}}), "MZ version 3",
         signed_ok, {}, false, UpdateErrorKind::Mismatch, Left::None},
        {"not signed", UpdatesMode::Auto, installed, true, staged_record_text({release2, {}}), bytes, not_signed, {}, false,
         UpdateErrorKind::Mismatch, Left::None},
        {"the updater failed before", UpdatesMode::Auto, installed, true, staged_record_text(refused_before), bytes, signed_ok,
         {}, false, UpdateErrorKind::Other, Left::None},
        {"already in use", UpdatesMode::Auto, installed, true, staged_record_text(old_version), bytes, signed_ok, {}, false, {},
         Left::None},
        {"package gone", UpdatesMode::Auto, installed, true, staged_record_text({release2, {}}), "", signed_ok, {}, false, {},
         Left::None},
        {"record unreadable", UpdatesMode::Auto, installed, true, std::string("{\"version\":"), bytes, signed_ok, {}, false, {},
         Left::Record},
    };
    for (const auto& c : cases) {
        ScratchFolder root;
        const std::string store = package_store(root.path());
        std::filesystem::create_directories(fs_path(store));
        const std::string package = join_path(store, release2.package);
        const std::string record = staged_record_path(store);
        if (c.record) write_bytes(record, *c.record);
        if (!c.package_bytes.empty()) write_bytes(package, c.package_bytes);

        std::vector<UpdateRelease> applied;
        const auto apply = [&](const UpdateRelease& r) {
            applied.push_back(r);
            return c.apply_error;
        };
        const std::optional<std::string> install = c.installed ? std::optional(root.path()) : std::nullopt;
        const StagedStart start = staged_update_at_start(c.config, in_mode(c.mode), install, "1.0.0", c.check, apply, "09:05");

        EXPECT_EQ(applied, c.applied ? std::vector{release2} : std::vector<UpdateRelease>{}) << c.what;
        EXPECT_EQ(start.updater_started, c.applied && !c.apply_error) << c.what;
        EXPECT_EQ(start.failure.has_value(), c.shown.has_value()) << c.what;
        if (start.failure && c.shown) {
            EXPECT_EQ(start.failure->kind, UpdateStateKind::Failed) << c.what;
            EXPECT_EQ(start.failure->step, UpdateStep::PutInPlace) << c.what;
            EXPECT_EQ(start.failure->version, "2.0.0") << c.what;
            EXPECT_EQ(start.failure->time, "09:05") << c.what;
            EXPECT_EQ(start.failure->error.kind, *c.shown) << c.what;
        }
        if (c.left == Left::Both) {
            EXPECT_EQ(exists(package), !c.package_bytes.empty()) << c.what;
            EXPECT_EQ(exists(record), c.record.has_value()) << c.what;
        } else {
            EXPECT_EQ(exists(package), c.left == Left::Record) << c.what;
            EXPECT_FALSE(exists(record)) << c.what;
        }
    }
}
