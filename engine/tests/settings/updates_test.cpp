#include "settings/updates.h"

#include <gtest/gtest.h>

namespace {

const UpdateRelease feed_release2{"2.0.0", "- Faster", "varnoke-2.0.0.exe", 10, std::string(64, 'a')};

// A fake clock and step starter that record what the state machine asked for.
struct Fake {
    uint64_t now = 1'000'000;
    std::vector<LookRequest> looks;
    std::vector<DownloadRequest> downloads;
    std::vector<bool> applied;  // the restart flag of each apply
    bool threads_start = true;
    std::optional<UpdateError> apply_error;
    int quits = 0;
    int offers_shown = 0;

    UpdateEnv env() {
        return UpdateEnv{
            [this] { return now; },
            [] { return std::string("09:05"); },
            [this](LookRequest r) {
                looks.push_back(r);
                return threads_start;
            },
            [this](DownloadRequest r) {
                downloads.push_back(r);
                return threads_start;
            },
            [this](const UpdateConfig&, const UpdateRelease&, bool restart) {
                applied.push_back(restart);
                return apply_error;
            },
            [this] { ++quits; },
            [this] { ++offers_shown; },
        };
    }
};

UpdateFields installed_fields(const Settings& settings, uint64_t now) {
    return initial_update_fields(UpdateConfig{"https://localhost/feed", std::nullopt}, true, settings, now);
}

LookResult found(const UpdateFields& f, std::optional<UpdateRelease> release, bool manual = false) {
    return LookResult{"1.0.0", std::nullopt, std::move(release), f.generation, manual};
}

LookResult look_error(const UpdateFields& f, UpdateErrorKind kind) {
    return LookResult{{}, UpdateError{kind, {}}, std::nullopt, f.generation, false};
}

}  // namespace

TEST(Updates, StartAndSchedule) {
    Fake fake;
    Settings settings;
    UpdateFields f = installed_fields(settings, fake.now);
    EXPECT_EQ(f.state.kind, UpdateStateKind::Idle);
    EXPECT_EQ(f.next_look_at, fake.now + 3);  // a given feed looks soon
    EXPECT_EQ(initial_update_fields(UpdateConfig{std::string(release_feed()), {}}, true, settings, 0).next_look_at, 120u);

    const UpdateEnv env = fake.env();
    update_schedule_step(f, settings, env, fake.now + 2);
    EXPECT_TRUE(fake.looks.empty());
    update_schedule_step(f, settings, env, fake.now + 3);
    ASSERT_EQ(fake.looks.size(), 1u);
    EXPECT_FALSE(fake.looks[0].manual);
    EXPECT_EQ(f.state.kind, UpdateStateKind::Looking);

    // Not installed: neither the schedule nor the button looks.
    UpdateFields copy = initial_update_fields(UpdateConfig{}, false, settings, 0);
    update_schedule_step(copy, settings, env, 1'000'000'000);
    start_update_check(copy, env, true);
    EXPECT_EQ(fake.looks.size(), 1u);
    EXPECT_EQ(copy.state.kind, UpdateStateKind::Unavailable);

    settings.updates = UpdatesMode::Never;
    UpdateFields never = installed_fields(settings, 0);
    update_schedule_step(never, settings, env, 1'000'000'000);
    EXPECT_EQ(fake.looks.size(), 1u);
}

TEST(Updates, LookOutcomes) {
    const struct {
        const char* what;
        UpdatesMode mode;
        std::string skip;
        bool manual;
        std::optional<UpdateRelease> release;
        UpdateStateKind want;
        size_t downloads;
    } cases[] = {
        {"newer, tell", UpdatesMode::Tell, "", false, feed_release2, UpdateStateKind::Offered, 0},
        {"none", UpdatesMode::Tell, "", false, std::nullopt, UpdateStateKind::UpToDate, 0},
        {"equal", UpdatesMode::Tell, "", false, UpdateRelease{"1.0", "", "v.exe", 1, ""}, UpdateStateKind::UpToDate, 0},
        {"skipped, automatic", UpdatesMode::Tell, "v2.0", false, feed_release2, UpdateStateKind::Skipped, 0},
        {"skipped, manual", UpdatesMode::Tell, "2.0.0", true, feed_release2, UpdateStateKind::Offered, 0},
        {"auto ignores skip", UpdatesMode::Auto, "2.0.0", false, feed_release2, UpdateStateKind::DownloadingQuietly, 1},
        {"never offers", UpdatesMode::Never, "", true, feed_release2, UpdateStateKind::Offered, 0},
    };
    for (const auto& c : cases) {
        Fake fake;
        const UpdateEnv env = fake.env();
        Settings settings;
        settings.updates = c.mode;
        settings.skip_version = c.skip;
        UpdateFields f = installed_fields(settings, fake.now);
        start_update_check(f, env, c.manual);
        on_look_result(f, settings, env, found(f, c.release, c.manual));
        EXPECT_EQ(f.state.kind, c.want) << c.what;
        EXPECT_EQ(fake.downloads.size(), c.downloads) << c.what;
        EXPECT_EQ(fake.offers_shown, c.manual && c.want == UpdateStateKind::Offered ? 1 : 0) << c.what;
        EXPECT_EQ(f.step_running, c.downloads > 0) << c.what;
    }
}

TEST(Updates, OfflineLookKeepsWhatShowedAndRetriesIn12Hours) {
    Fake fake;
    const UpdateEnv env = fake.env();
    Settings settings;
    UpdateFields f = installed_fields(settings, fake.now);

    start_update_check(f, env, true);
    const uint64_t started = fake.now;
    fake.now += 7;
    on_look_result(f, settings, env, look_error(f, UpdateErrorKind::NoConnection));
    EXPECT_EQ(f.state.kind, UpdateStateKind::Failed);
    EXPECT_EQ(f.state.step, UpdateStep::Look);
    EXPECT_EQ(f.state.error.kind, UpdateErrorKind::NoConnection);
    EXPECT_FALSE(f.step_running);
    EXPECT_EQ(f.next_look_at, started + 43'200);

    // An offer that showed stays.
    start_update_check(f, env, false);
    on_look_result(f, settings, env, found(f, feed_release2));
    ASSERT_EQ(f.state.kind, UpdateStateKind::Offered);
    start_update_check(f, env, true);
    EXPECT_EQ(f.state.kind, UpdateStateKind::Offered);  // no "Looking" over an offer
    on_look_result(f, settings, env, look_error(f, UpdateErrorKind::NoConnection));
    EXPECT_EQ(f.state.kind, UpdateStateKind::Offered);
    EXPECT_EQ(f.state.version, "2.0.0");

    // Not installed after all: looking ends for the run.
    start_update_check(f, env, true);
    on_look_result(f, settings, env, look_error(f, UpdateErrorKind::NotInstalled));
    EXPECT_EQ(f.state.kind, UpdateStateKind::Unavailable);
    EXPECT_FALSE(f.auto_look_armed);
}

TEST(Updates, DeadlinesDropLateResults) {
    Fake fake;
    const UpdateEnv env = fake.env();
    Settings settings;
    UpdateFields f = installed_fields(settings, fake.now);
    start_update_check(f, env, false);
    const LookResult late = found(f, feed_release2);
    update_schedule_step(f, settings, env, fake.now + 300);
    EXPECT_TRUE(f.step_running);
    update_schedule_step(f, settings, env, fake.now + 301);
    EXPECT_EQ(f.state.kind, UpdateStateKind::Failed);
    EXPECT_EQ(f.state.error.kind, UpdateErrorKind::NoAnswer);
    EXPECT_EQ(f.next_look_at, fake.now + 301 + 43'200);

    start_update_check(f, env, true);
    const LookResult fresh = found(f, std::nullopt);
    on_look_result(f, settings, env, late);
    EXPECT_EQ(f.state.kind, UpdateStateKind::Looking);
    on_look_result(f, settings, env, fresh);
    EXPECT_EQ(f.state.kind, UpdateStateKind::UpToDate);

    // A download past its hour.
    settings.updates = UpdatesMode::Auto;
    start_update_check(f, env, false);
    on_look_result(f, settings, env, found(f, feed_release2));
    ASSERT_EQ(f.state.kind, UpdateStateKind::DownloadingQuietly);
    const DownloadResult done{std::nullopt, f.generation};
    update_schedule_step(f, settings, env, fake.now + 3'601);
    EXPECT_EQ(f.state.kind, UpdateStateKind::Failed);
    EXPECT_EQ(f.state.step, UpdateStep::Download);
    EXPECT_EQ(f.state.version, "2.0.0");
    on_download_result(f, settings, env, done);
    EXPECT_EQ(f.state.kind, UpdateStateKind::Failed);
}

TEST(Updates, DownloadsAndInstall) {
    Fake fake;
    const UpdateEnv env = fake.env();
    Settings settings;
    settings.updates = UpdatesMode::Auto;
    UpdateFields f = installed_fields(settings, fake.now);
    start_update_check(f, env, false);
    on_look_result(f, settings, env, found(f, feed_release2));
    ASSERT_EQ(fake.downloads.size(), 1u);
    EXPECT_EQ(fake.downloads[0].release, feed_release2);

    // Switching to Tell while the quiet download runs: it ends as an offer.
    EXPECT_TRUE(updates_mode_chosen(f, settings, env, 1));
    EXPECT_FALSE(updates_mode_chosen(f, settings, env, 7));  // 7 reads as Tell: no change
    on_download_result(f, settings, env, DownloadResult{std::nullopt, f.generation});
    EXPECT_EQ(f.state.kind, UpdateStateKind::Offered);

    // Install and restart: downloads, then starts the updater and quits.
    update_install_chosen(f, env);
    EXPECT_EQ(f.state.kind, UpdateStateKind::DownloadingToRestart);
    ASSERT_EQ(fake.downloads.size(), 2u);
    on_download_result(f, settings, env, DownloadResult{std::nullopt, f.generation});
    EXPECT_EQ(fake.applied, std::vector<bool>{true});
    EXPECT_EQ(fake.quits, 1);
    EXPECT_TRUE(f.put_in_place);

    // A download that did not match.
    UpdateFields g = installed_fields(settings, fake.now);
    start_update_check(g, env, false);
    on_look_result(g, settings, env, found(g, feed_release2));
    update_install_chosen(g, env);
    on_download_result(g, settings, env, DownloadResult{UpdateError{UpdateErrorKind::Mismatch, {}}, g.generation});
    EXPECT_EQ(g.state.kind, UpdateStateKind::Failed);
    EXPECT_EQ(g.state.step, UpdateStep::Download);
    EXPECT_EQ(g.state.error.kind, UpdateErrorKind::Mismatch);
}

TEST(Updates, InstallPressedWhileALookRuns) {
    Fake fake;
    const UpdateEnv env = fake.env();
    Settings settings;
    UpdateFields f = installed_fields(settings, fake.now);
    start_update_check(f, env, false);
    on_look_result(f, settings, env, found(f, feed_release2));
    start_update_check(f, env, true);
    update_install_chosen(f, env);
    EXPECT_TRUE(fake.downloads.empty());  // the look is still running
    on_look_result(f, settings, env, found(f, std::nullopt, true));
    ASSERT_EQ(fake.downloads.size(), 1u);
    EXPECT_EQ(fake.downloads[0].release.version, "2.0.0");  // the release that was offered

    // An error instead: the look's failure replaces the download.
    UpdateFields g = installed_fields(settings, fake.now);
    start_update_check(g, env, false);
    on_look_result(g, settings, env, found(g, feed_release2));
    start_update_check(g, env, true);
    update_install_chosen(g, env);
    on_look_result(g, settings, env, look_error(g, UpdateErrorKind::NoConnection));
    EXPECT_EQ(g.state.kind, UpdateStateKind::Failed);
    EXPECT_EQ(fake.downloads.size(), 1u);
}

TEST(Updates, PromptButtonsActOnlyInTheirStates) {
    Fake fake;
    const UpdateEnv env = fake.env();
    Settings settings;
    UpdateFields f = installed_fields(settings, fake.now);
    update_later_chosen(f);
    update_skip_chosen(f, settings, env);
    update_install_chosen(f, env);
    EXPECT_EQ(f.state.kind, UpdateStateKind::Idle);
    EXPECT_TRUE(fake.downloads.empty());

    start_update_check(f, env, false);
    on_look_result(f, settings, env, found(f, feed_release2));
    update_later_chosen(f);
    EXPECT_EQ(f.state.kind, UpdateStateKind::Deferred);
    EXPECT_EQ(f.state.version, "2.0.0");

    f.state.kind = UpdateStateKind::Offered;
    update_skip_chosen(f, settings, env);
    EXPECT_EQ(f.state.kind, UpdateStateKind::Skipped);
    EXPECT_EQ(f.state.time, "09:05");
    EXPECT_EQ(settings.skip_version, "2.0.0");
}

TEST(Updates, ModeChanges) {
    Fake fake;
    const UpdateEnv env = fake.env();
    Settings settings;
    settings.updates = UpdatesMode::Never;
    UpdateFields f = installed_fields(settings, fake.now);
    EXPECT_FALSE(f.auto_look_armed);
    EXPECT_TRUE(updates_mode_chosen(f, settings, env, 1));
    EXPECT_TRUE(f.auto_look_armed);
    EXPECT_EQ(f.next_look_at, fake.now + 3);

    // Auto while offered: downloads quietly.
    start_update_check(f, env, false);
    on_look_result(f, settings, env, found(f, feed_release2));
    EXPECT_TRUE(updates_mode_chosen(f, settings, env, 0));
    EXPECT_EQ(f.state.kind, UpdateStateKind::DownloadingQuietly);
    on_download_result(f, settings, env, DownloadResult{std::nullopt, f.generation});
    EXPECT_EQ(f.state.kind, UpdateStateKind::Staged);

    // Shutdown in Auto puts a staged version in place, once, without a restart.
    apply_staged_update_at_exit(f, settings, env);
    apply_staged_update_at_exit(f, settings, env);
    EXPECT_EQ(fake.applied, std::vector<bool>{false});

    // Leaving Auto while staged offers it instead.
    EXPECT_TRUE(updates_mode_chosen(f, settings, env, 2));
    EXPECT_EQ(f.state.kind, UpdateStateKind::Offered);
}

TEST(Updates, ThreadsThatDoNotStart) {
    Fake fake;
    fake.threads_start = false;
    const UpdateEnv env = fake.env();
    Settings settings;
    UpdateFields f = installed_fields(settings, fake.now);
    start_update_check(f, env, true);
    EXPECT_FALSE(f.step_running);
    EXPECT_EQ(f.state.kind, UpdateStateKind::Failed);
    EXPECT_EQ(f.state.error, (UpdateError{UpdateErrorKind::Other, "Windows would not start the look"}));

    // Putting in place fails: the state says so.
    fake.apply_error = UpdateError{UpdateErrorKind::TestInstall, {}};
    f.found_release = feed_release2;
    f.state = UpdateState{UpdateStateKind::Staged, UpdateStep::Look, "2.0.0", "", "", {}};
    update_install_chosen(f, env);
    EXPECT_EQ(f.state.kind, UpdateStateKind::Failed);
    EXPECT_EQ(f.state.step, UpdateStep::PutInPlace);
    EXPECT_EQ(fake.quits, 0);
}

// An elevated copy keeps out of the installation, which the user's programs can change: the
// updater, started with the user's own rights, downloads for it.
TEST(Updates, OnlyACopyWithTheUsersRightsWritesInTheInstallation) {
    const struct {
        bool elevated;
        std::optional<std::string> test_root;
        PackageStoreWriter writer;
    } cases[] = {
        {false, std::nullopt, PackageStoreWriter::Self},
        {true, std::nullopt, PackageStoreWriter::Updater},
        {false, "C:\\T", PackageStoreWriter::Self},
        {true, "C:\\T", PackageStoreWriter::Self},  // a test root is no installation
    };
    for (const auto& c : cases)
        EXPECT_EQ(package_store_writer(c.elevated, UpdateConfig{"feed", c.test_root}), c.writer)
            << c.elevated << " " << c.test_root.value_or("installation");
}
