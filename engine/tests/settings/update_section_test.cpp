#include "settings/update_section.h"

#include <gtest/gtest.h>

namespace {

UpdateState state(UpdateStateKind kind, std::string version = {}, std::string notes = {}, std::string time = {}) {
    UpdateState s;
    s.kind = kind;
    s.version = std::move(version);
    s.notes = std::move(notes);
    s.time = std::move(time);
    return s;
}

UpdateState failure(UpdateStep step, std::string version, UpdateError error) {
    UpdateState s = state(UpdateStateKind::Failed, std::move(version), {}, "09:05");
    s.step = step;
    s.error = std::move(error);
    return s;
}

}  // namespace

TEST(UpdateSection, StatusLines) {
    const struct {
        UpdateState state;
        UpdatesMode mode;
        std::string_view want;
    } cases[] = {
        {state(UpdateStateKind::Unavailable), UpdatesMode::Tell, "Updates work in the installed Varnoke."},
        {state(UpdateStateKind::Idle), UpdatesMode::Never, "Varnoke does not look by itself. The button below looks once."},
        {state(UpdateStateKind::Idle), UpdatesMode::Auto, "Varnoke looks two minutes after it starts, then every 12 hours."},
        {state(UpdateStateKind::UpToDate, {}, {}, "10:00"), UpdatesMode::Tell, "Varnoke 1.3.0 is up to date. Last look at 10:00."},
        {state(UpdateStateKind::Skipped, "2.0", "n", "10:00"), UpdatesMode::Tell,
         "Varnoke 2.0 is out. You chose to skip it. Last look at 10:00."},
        {state(UpdateStateKind::Deferred, "2.0"), UpdatesMode::Tell, "Varnoke 2.0 is ready. Varnoke asks again at its next look."},
        {failure(UpdateStep::Look, "", {UpdateErrorKind::Other, "Server said no..."}), UpdatesMode::Tell,
         "Could not look for updates at 09:05: Server said no. Varnoke tries again at its next look."},
        {failure(UpdateStep::Look, "", {UpdateErrorKind::Other, "Server said no..."}), UpdatesMode::Never,
         "Could not look for updates at 09:05: Server said no."},
        {failure(UpdateStep::Look, "", {UpdateErrorKind::NoConnection, {}}), UpdatesMode::Auto,
         "Could not look for updates at 09:05: no connection. Varnoke tries again at its next look."},
        {failure(UpdateStep::Download, "2.0", {UpdateErrorKind::Mismatch, {}}), UpdatesMode::Never,
         "Could not download Varnoke 2.0 at 09:05: the download did not match the list of versions, so it was not used."},
        {failure(UpdateStep::PutInPlace, "2.0", {UpdateErrorKind::TestInstall, {}}), UpdatesMode::Never,
         "Could not put Varnoke 2.0 in place at 09:05: this is a test install, so nothing is put in place."},
        {failure(UpdateStep::PutInPlace, "2.0", {UpdateErrorKind::NotAsUser, {}}), UpdatesMode::Auto,
         "Could not put Varnoke 2.0 in place at 09:05: Windows could not start the updater with your own rights, "
         "and Varnoke never runs it as administrator. Varnoke tries again at its next look."},
        {failure(UpdateStep::Download, "2.0", {UpdateErrorKind::UpdaterRefused, {}}), UpdatesMode::Tell,
         "Could not download Varnoke 2.0 at 09:05: the updater found itself with administrator rights that your "
         "desktop does not have, so it did nothing; start Varnoke without them to update. Varnoke tries again at its "
         "next look."},
    };
    for (const auto& c : cases) EXPECT_EQ(update_status_text(c.state, "1.3.0", c.mode), c.want);
}

TEST(UpdateSection, LookNotes) {
    EXPECT_EQ(update_look_note("https://quembyware.example/releases"),
              "Each look asks quembyware.example for the list of Varnoke's versions, with the version you have and "
              "Varnoke's name. Nothing else is sent. The site sees the internet address, as any website does.");
    EXPECT_EQ(update_look_note(" D:\\Releases\\ "), "Each look reads the list of versions in D:\\Releases\\. Nothing goes online.");
    EXPECT_EQ(update_look_note("https://github.com/q/v").substr(0, 21), "Each look asks GitHub");
}

TEST(UpdateSection, ReleaseNotes) {
    const struct {
        std::string_view notes;
        std::string_view want;
    } cases[] = {
        {"## What is new\r\n\r\n\n- A **bold** step, see [the notes](https://x.example/n).",
         "What is new\n\n\u2022 A bold step, see the notes."},
        {"\n \n\t\n", ""},
        {"\n\nFirst\n\n\n\nSecond\n\n", "First\n\nSecond"},
        {"* __under__ and `code`\n+ plus", "\u2022 under and code\n\u2022 plus"},
        {"a [b] c [d](e", "a [b] c [d](e"},
        {"-no space", "-no space"},
        {"#", ""},
        {"#\nFirst\n\n**\n\nSecond", "First\n\nSecond"},  // lines left empty by their marks are blank
    };
    for (const auto& c : cases) EXPECT_EQ(release_notes_text(c.notes), c.want) << c.notes;
}

TEST(UpdateSection, PromptBadgeAndButton) {
    UpdateFields f;
    f.config.feed = "https://quembyware.example/releases";
    f.installed_version = "1.3.0";

    f.state = state(UpdateStateKind::Offered, "2.0", "- One");
    UpdateSection m = update_section_model(f, UpdatesMode::Tell);
    EXPECT_EQ(m.update_badge, "Update");
    EXPECT_EQ(m.update_note, "Update ready");
    EXPECT_TRUE(m.update_prompt_shown);
    EXPECT_EQ(m.update_prompt_kind, 0);
    EXPECT_EQ(m.update_prompt_body,
              "You have 1.3.0. Install and restart downloads it, closes Varnoke and opens the new version.");
    EXPECT_EQ(m.update_notes_heading, "What is new in 2.0");
    EXPECT_EQ(m.release_notes, "\u2022 One");

    f.state = state(UpdateStateKind::Staged, "2.0", " \n ");
    m = update_section_model(f, UpdatesMode::Auto);
    EXPECT_EQ(m.update_note, "Update on next start");
    EXPECT_EQ(m.update_prompt_kind, 1);
    EXPECT_EQ(m.updates_mode, 0);
    EXPECT_EQ(m.update_notes_heading, "");

    f.state = state(UpdateStateKind::Deferred, "2.0", "- One");
    m = update_section_model(f, UpdatesMode::Never);
    EXPECT_EQ(m.update_badge, "");
    EXPECT_FALSE(m.update_prompt_shown);
    EXPECT_EQ(m.release_notes, "");
    EXPECT_EQ(m.updates_mode, 2);
    EXPECT_TRUE(m.look_now_enabled);

    f.step_running = true;
    EXPECT_FALSE(update_section_model(f, UpdatesMode::Tell).look_now_enabled);
    f.step_running = false;
    f.state = state(UpdateStateKind::Unavailable);
    m = update_section_model(f, UpdatesMode::Tell);
    EXPECT_FALSE(m.look_now_enabled);
    EXPECT_FALSE(m.updates_available);
}

// The notes page: the first link's target, only as a plain https address (the link goes to the
// browser, so a file, a command or an address with spaces never does).
TEST(UpdateSection, ReleaseNotesLink) {
    const struct {
        std::string_view notes;
        std::string_view link;
    } cases[] = {
        {"## 2.0\n- Faster, see [the notes](https://quembyware.example/2.0).", "https://quembyware.example/2.0"},
        {"[Notes](HTTPS://Quembyware.example/n?x=1#top) and [more](https://other.example)",
         "HTTPS://Quembyware.example/n?x=1#top"},
        {"a [b] c [notes](https://x.example/n)", "https://x.example/n"},  // "[b]" is no link
        {"[notes](http://x.example/n)", ""},
        {"[notes](file:///C:/Windows/notepad.exe)", ""},
        {"[notes](https://x.example/a b)", ""},
        {"[notes](https://x.example/a\tb)", ""},
        {"[notes](https://)", ""},
        {"[notes](https:///path)", ""},
        {"[notes](https://@x.example)", ""},
        {"[notes](javascript:alert(1))", ""},
        {"[first](ftp://x.example) then [second](https://x.example)", ""},  // only the first link counts
        {"no links at all", ""},
        {"[unclosed](https://x.example", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(release_notes_link(c.notes), c.link) << c.notes;
}

TEST(UpdateSection, NotesLinkAndIdleFollowTheState) {
    UpdateFields f;
    const std::string notes = "- One, [details](https://x.example/2.0)";
    const struct {
        UpdateStateKind kind;
        bool step_running;
        std::string_view link;
        bool idle;
    } cases[] = {
        {UpdateStateKind::Offered, false, "https://x.example/2.0", true},
        {UpdateStateKind::Offered, true, "https://x.example/2.0", true},  // a look runs: no download
        {UpdateStateKind::Staged, false, "https://x.example/2.0", true},
        {UpdateStateKind::DownloadingToRestart, true, "https://x.example/2.0", false},
        {UpdateStateKind::DownloadingQuietly, true, "", false},  // no prompt: no link
        {UpdateStateKind::Deferred, false, "", true},
        {UpdateStateKind::Looking, true, "", true},
        {UpdateStateKind::Idle, false, "", true},
    };
    for (const auto& c : cases) {
        f.state = state(c.kind, "2.0", notes);
        f.step_running = c.step_running;
        const UpdateSection m = update_section_model(f, UpdatesMode::Tell);
        EXPECT_EQ(m.release_notes_link, c.link) << static_cast<int>(c.kind);
        EXPECT_EQ(m.update_idle, c.idle) << static_cast<int>(c.kind);
    }
}
