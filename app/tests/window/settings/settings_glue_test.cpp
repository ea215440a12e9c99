// The Settings and About pages in a real offscreen window with the app's own handlers and a
// data folder of the test's: texts and roles, conditional elements, what each control writes
// before it calls back, what the handlers store, and the update prompt.
// Kept whole, though long: the two pages share one fixture and one data folder.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

#include "accessibility_tree.h"
#include "base/program_version.h"
#include "component_host.h"
#include "full_disk.h"
#include "qt_test_support.h"
#include "settings/instance.h"
#include "settings/settings_page.h"
#include "settings/update_manager.h"
#include "sys/env.h"
#include "sys/files.h"
#include "sys/held_data_folder.h"
#include "sys/sha256.h"
#include "window/shared/history_recording.h"
#include "window/processes/process_list_glue.h"
#include "window/settings/about_page_data.h"
#include "window/settings/settings_glue.h"
#include "window/settings/settings_page_data.h"
#include "window/shared/main_window.h"
#include "window/shell/app_life.h"
#include "window/shell/ui_globals_holder.h"
#include "window/shared/ui_thread.h"
#include "window/shell/view.h"

namespace {

struct SettingsWindow {
    QTemporaryDir dir;
    UiGlobalsHolder holder;
    QQmlApplicationEngine engine;
    QQuickWindow* window = nullptr;
    UiThread ui;
    std::vector<std::string> opened;  // folders handed to the file manager
    QStringList links;                // addresses handed to the browser
    std::optional<Error> open_refusal;  // what the shell answers both opens with, if set

    // windows_shell: the switches' Run key, File Explorer and Task Manager are there (else as on
    // Linux); the refusals are Windows' own either way.
    explicit SettingsWindow(const std::vector<std::string>& args = {}, bool windows_shell = true) {
        window = load_main_window(engine, holder);
        auto view = std::make_unique<View>();
        view->globals = &holder;
        view->data_folder = folder();
        view->prefs = load_settings_state(view->data_folder, args, std::nullopt);
        view->prefs.windows_shell = windows_shell;
        view->prefs.open_folder = [this](const std::string& f) -> Result<uint32_t> {
            opened.push_back(f);
            if (open_refusal) return *open_refusal;
            return 0u;
        };
        view->prefs.open_link = [this](const QUrl& address) -> Result<uint32_t> {
            links.append(address.toString());
            if (open_refusal) return *open_refusal;
            return 0u;
        };
        ui.set_view(std::move(view));
        ui.open_posting();
        connect_process_list(ui, holder.main_window());
        connect_settings_pages(ui, holder);
        ui.with_view(refresh_settings_and_about);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window, 120'000));
    }
    ~SettingsWindow() {
        ui.close_posting();
        ui.with_view(stop_update_workers);
    }

    std::string folder() const { return QDir(dir.path()).filePath(QStringLiteral("data")).toStdString(); }
    QString settings_file() const {
        return QString::fromStdString(folder()) + QStringLiteral("/settings.txt");
    }
    QString settings_text() const {
        QFile file(settings_file());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    SettingsPageData& settings() { return holder.settings_page_data(); }
    AboutPageData& about() { return holder.about_page_data(); }
    MainWindow& main() { return holder.main_window(); }
    View& view() { return *ui.view_for_tests(); }

    void show_page(int page) {
        QMetaObject::invokeMethod(window, "show_page", Q_ARG(QVariant, page));
        settle();
    }
    void settle() { settle_window(*window); }
    QQuickItem* item(const char* object_name, QQuickItem* from = nullptr) {
        if (!from) from = window->contentItem();
        for (QQuickItem* child : from->childItems()) {
            if (child->objectName() == QLatin1String(object_name) && child->isVisible()) return child;
            if (QQuickItem* found = item(object_name, child)) return found;
        }
        return nullptr;
    }
    bool shown(const char* object_name) { return item(object_name) != nullptr; }
    std::vector<AccessibleNode> tree() { return accessible_tree(*window); }
    bool press(QAccessible::Role role, const QString& name) {
        const bool done = do_accessible_default_action(*window, role, name);
        settle();
        return done;
    }
    // The names of the visible elements of a role, in tree order.
    QStringList names(QAccessible::Role role) {
        QStringList out;
        for (const AccessibleNode& node : tree())
            if (node.role == role && !node.states.contains(QStringLiteral("invisible"))) out.append(node.name);
        return out;
    }
    const AccessibleNode* node(QAccessible::Role role, const QString& name) {
        nodes_ = tree();
        return find_accessible(nodes_, role, name);
    }

private:
    std::vector<AccessibleNode> nodes_;
};

const QString refusal = QStringLiteral("Windows would not change that setting. Nothing was changed.");

}  // namespace

TEST(SettingsPage, TextsRolesAndCardsAsTheyStand) {
    take_qt_warnings();
    SettingsWindow w;
    w.show_page(10);
    const QStringList texts = w.names(QAccessible::StaticText);
    QStringList captions;
    for (const QString& text : texts)
        if (text == text.toUpper() && !text.isEmpty() && text.at(0).isLetter()) captions.append(text);
    EXPECT_EQ(captions.join('|'), "NERD OUT|STARTING AND CLOSING|HISTORY|FILE EXPLORER|UPDATES|YOUR DATA");
    for (const char* title : {"Nerd out", "Open with Nerd out on", "Start with Windows", "Keep recording when closed",
                              "Keep history for", "\"What's holding this?\" in the right-click menu",
                              "Varnoke's files",
                              "Process ids, threads, handles and loaded files on every page.",
                              "Closing leaves Varnoke in the notification area.", "Also from Quembyware: Moss Beacon."})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(title))) << title;
    // (The sidebar has a Nerd out switch of its own before the page's.)
    EXPECT_TRUE(w.names(QAccessible::CheckBox).join('|').endsWith(
        "Nerd out|Open with Nerd out on|Start with Windows|Keep recording when closed|"
        "What's holding this? in the right-click menu"));
    EXPECT_EQ(w.names(QAccessible::PageTab).mid(0).filter(QStringLiteral("days")).join('|'), "7 days|14 days|30 days");
    EXPECT_TRUE(w.names(QAccessible::Button).contains(QStringLiteral("Open the folder")));
    EXPECT_TRUE(texts.contains(QString::fromStdString(w.folder() + ". Nothing is sent anywhere.")));

    // The cards are checked by updates_mode; a value outside 0..2 checks none.
    const QStringList cards = {"Install new versions by themselves", "Tell me about new versions", "Never look"};
    for (int mode : {0, 1, 2, 5}) {
        w.settings().set_updates_mode(mode);
        w.settle();
        for (int i = 0; i < 3; ++i) {
            const AccessibleNode* card = w.node(QAccessible::RadioButton, cards[i]);
            ASSERT_NE(card, nullptr);
            EXPECT_EQ(card->states.contains(QStringLiteral("checked")), i == mode) << mode << ' ' << i;
            EXPECT_TRUE(card->states.contains(QStringLiteral("checkable")));
        }
    }
    // Over a card the pointer is the hand, as over any other thing that takes a click.
    std::vector<QQuickItem*> option_cards;
    const std::function<void(QQuickItem*)> collect = [&](QQuickItem* from) {
        for (QQuickItem* child : from->childItems()) {
            if (child->objectName() == QLatin1String("OptionCard") && child->isVisible()) option_cards.push_back(child);
            collect(child);
        }
    };
    collect(w.window->contentItem());
    ASSERT_EQ(option_cards.size(), 3u);
    for (QQuickItem* card : option_cards) {
        const QList<QQuickItem*> parts = card->childItems();
        EXPECT_TRUE(std::any_of(parts.begin(), parts.end(), [card](QQuickItem* part) {
            return part->cursor().shape() == Qt::PointingHandCursor && part->width() == card->width() &&
                   part->height() == card->height();
        }));
    }
    EXPECT_TRUE(take_qt_warnings().isEmpty());
}

TEST(SettingsPage, ConditionalElementsFollowTheirProperties) {
    take_qt_warnings();
    SettingsWindow w;
    w.show_page(10);
    SettingsPageData& s = w.settings();
    struct Case {
        const char* object_name;
        std::function<void(bool)> set;
    };
    const std::vector<Case> cases = {
        {"NewVersionHeading", [&](bool on) { s.set_update_prompt_shown(on); }},
        {"UpdatePrompt", [&](bool on) { s.set_update_prompt_shown(on); }},
        {"TaskmgrRow", [&](bool on) { s.set_nerd_out(on); }},
        {"UpdatePrivacyNote", [&](bool on) { s.set_updates_available(on); }},
        {"LookNowButton", [&](bool on) { s.set_look_now_enabled(on); }},
        {"PromoCard", [&](bool on) { s.set_promo_text(on ? QStringLiteral("Promo") : QString()); }},
    };
    for (const Case& c : cases) {
        for (bool on : {true, false, true}) {
            c.set(on);
            w.settle();
            EXPECT_EQ(w.shown(c.object_name), on) << c.object_name << ' ' << on;
        }
    }
    // The row notes that come and go with their text.
    const std::vector<std::function<void(const QString&)>> notes = {
        [&](const QString& t) { s.set_start_with_windows_note(t); },
        [&](const QString& t) { s.set_history_size_text(t); },
        [&](const QString& t) { s.set_explorer_menu_note(t); },
        [&](const QString& t) { s.set_data_text(t); },
    };
    for (const auto& set_note : notes) {
        for (bool on : {true, false}) {
            set_note(on ? QStringLiteral("A note") : QString());
            w.settle();
            EXPECT_EQ(w.names(QAccessible::StaticText).contains(QStringLiteral("A note")), on);
        }
    }
    // The Ctrl+Shift+Esc row's note and switch, inside the row.
    s.set_nerd_out(true);
    for (bool on : {false, true}) {
        s.set_task_manager_note(on ? QStringLiteral("Off: Ctrl+Shift+Esc opens Task Manager.") : QString());
        s.set_task_manager_switchable(on);
        w.settle();
        EXPECT_EQ(w.shown("TaskmgrRowNote"), on);
        EXPECT_EQ(w.shown("TaskmgrRowSwitch"), on);
    }
    EXPECT_TRUE(take_qt_warnings().isEmpty());
}

TEST(SettingsPage, SelfFlippingControlsWriteTheirPropertyBeforeTheyCallBack) {
    take_qt_warnings();
    SettingsWindow w;
    w.show_page(10);
    SettingsPageData& s = w.settings();
    // The order of property changes (with the value written) and callbacks; the app's handlers
    // answer inside each callback.
    QStringList log;
    const auto changed = [&](auto read) { return [&log, read] { log.append(read() ? "true" : "false"); }; };
    const auto called = [&log] { log.append(QStringLiteral("callback")); };
    QObject::connect(&s, &SettingsPageData::nerd_at_startChanged, changed([&] { return s.nerd_at_start(); }));
    QObject::connect(&s, &SettingsPageData::nerd_at_start_changed, called);
    QObject::connect(&s, &SettingsPageData::keep_runningChanged, changed([&] { return s.keep_running(); }));
    QObject::connect(&s, &SettingsPageData::keep_running_changed, called);
    QObject::connect(&s, &SettingsPageData::start_with_windowsChanged, changed([&] { return s.start_with_windows(); }));
    QObject::connect(&s, &SettingsPageData::start_with_windows_changed, called);
    QObject::connect(&s, &SettingsPageData::updates_modeChanged, changed([&] { return s.updates_mode() == 2; }));
    QObject::connect(&s, &SettingsPageData::updates_mode_chosen, called);
    QObject::connect(&s, &SettingsPageData::keep_history_choiceChanged, changed([&] { return s.keep_history_choice() == 1; }));
    QObject::connect(&s, &SettingsPageData::keep_history_chosen, called);
    // Each control's first change is its own write of the new value; the callback follows.
    const std::vector<std::pair<const char*, const char*>> flips = {
        {"Open with Nerd out on", "true"}, {"Keep recording when closed", "false"}, {"Start with Windows", "true"}};
    for (const auto& [name, value] : flips) {
        log.clear();
        EXPECT_TRUE(w.press(QAccessible::CheckBox, QString::fromUtf8(name))) << name;
        EXPECT_EQ(log.value(0), QString::fromLatin1(value)) << name;
        EXPECT_TRUE(log.contains(QStringLiteral("callback"))) << name;
    }
    // Windows refused the start: the app put the switch back inside the callback.
    EXPECT_EQ(log.join(' '), "true false callback");
    log.clear();
    EXPECT_TRUE(w.press(QAccessible::RadioButton, QStringLiteral("Never look")));
    EXPECT_EQ(log.join(' '), "true callback");
    // The card already chosen calls back too, with nothing to change.
    log.clear();
    EXPECT_TRUE(w.press(QAccessible::RadioButton, QStringLiteral("Never look")));
    EXPECT_EQ(log.join(' '), "callback");
    log.clear();
    EXPECT_TRUE(w.press(QAccessible::PageTab, QStringLiteral("14 days")));
    EXPECT_EQ(log.join(' '), "true callback");
    // The page's own Nerd out switch hands the new state over.
    QSignalSpy nerd(&s, &SettingsPageData::nerd_out_changed);
    QQuickItem* page = w.item("SettingsPage");
    ASSERT_NE(page, nullptr);
    QQuickItem* nerd_switch = w.item("ToggleSwitch", page);
    ASSERT_NE(nerd_switch, nullptr);
    QMetaObject::invokeMethod(nerd_switch, "activate");
    w.settle();
    ASSERT_EQ(nerd.count(), 1);
    EXPECT_TRUE(nerd.at(0).at(0).toBool());
    EXPECT_TRUE(s.nerd_out());

    // The two switches that only report: Linux refuses both changes, so neither moves.
    QSignalSpy taskmgr(&s, &SettingsPageData::task_manager_toggled);
    s.set_task_manager_switchable(true);
    w.settle();
    EXPECT_TRUE(w.press(QAccessible::CheckBox, QStringLiteral("Open Varnoke with Ctrl+Shift+Esc")));
    EXPECT_EQ(taskmgr.count(), 1);
    EXPECT_FALSE(s.task_manager_replaced());
    QSignalSpy explorer(&s, &SettingsPageData::explorer_menu_toggled);
    EXPECT_TRUE(w.press(QAccessible::CheckBox, QStringLiteral("What's holding this? in the right-click menu")));
    EXPECT_EQ(explorer.count(), 1);
    EXPECT_FALSE(s.explorer_menu_on());
    EXPECT_FALSE(w.node(QAccessible::CheckBox, QStringLiteral("What's holding this? in the right-click menu"))
                     ->states.contains(QStringLiteral("checked")));
    EXPECT_TRUE(take_qt_warnings().isEmpty());
}

TEST(SettingsPage, HandlersStoreAndShowWhatHolds) {
    take_qt_warnings();
    SettingsWindow w;
    w.show_page(10);
    SettingsPageData& s = w.settings();

    EXPECT_TRUE(w.press(QAccessible::PageTab, QStringLiteral("14 days")));
    EXPECT_TRUE(w.settings_text().contains(QStringLiteral("keep_days=14\n")));
    EXPECT_TRUE(s.history_size_text().endsWith(QStringLiteral(" for 14 days, 32 MB at most.")));
    EXPECT_EQ(s.keep_history_choice(), 1);

    EXPECT_TRUE(w.press(QAccessible::RadioButton, QStringLiteral("Never look")));
    EXPECT_TRUE(w.settings_text().contains(QStringLiteral("updates=never\n")));
    QFile::remove(w.settings_file());
    EXPECT_TRUE(w.press(QAccessible::RadioButton, QStringLiteral("Never look")));
    EXPECT_FALSE(QFile::exists(w.settings_file()));  // the same mode again writes nothing
    EXPECT_EQ(s.updates_mode(), 2);

    // Windows (here: no program path) refuses: both copies flip back with the sentence.
    EXPECT_TRUE(w.press(QAccessible::CheckBox, QStringLiteral("Start with Windows")));
    EXPECT_FALSE(s.start_with_windows());
    EXPECT_EQ(s.start_with_windows_note(), refusal);
    EXPECT_FALSE(w.main().autostart_checked());
    EXPECT_EQ(w.main().autostart_note(), refusal);
    w.main().autostart_toggled(true);
    w.settle();
    EXPECT_FALSE(w.main().autostart_checked());

    EXPECT_TRUE(w.press(QAccessible::Button, QStringLiteral("Open the folder")));
    EXPECT_EQ(w.opened, std::vector<std::string>{w.folder()});
    // A folder that does not open says why under the button, as the report's open does, until
    // it opens.
    const QString data_line = w.settings().data_text();
    w.open_refusal = Error{"No program opens folders here.", 1155};
    EXPECT_TRUE(w.press(QAccessible::Button, QStringLiteral("Open the folder")));
    EXPECT_EQ(w.settings().data_text(), data_line + " The folder did not open: No program opens folders here (error 1155).");
    w.open_refusal.reset();
    EXPECT_TRUE(w.press(QAccessible::Button, QStringLiteral("Open the folder")));
    EXPECT_EQ(w.settings().data_text(), data_line);

    // Keep recording: stored and mirrored on the main window's copy.
    EXPECT_TRUE(w.press(QAccessible::CheckBox, QStringLiteral("Keep recording when closed")));
    EXPECT_TRUE(w.settings_text().contains(QStringLiteral("keep_running=0\n")));
    EXPECT_FALSE(w.main().keep_running_checked());
    EXPECT_TRUE(take_qt_warnings().isEmpty());
}

// Where the system has no Run key, File Explorer or Task Manager (Linux), their switches are off,
// cannot be flipped, and say so on both copies; nothing is asked of the system.
TEST(SettingsPage, WithoutWindowsShellTheSwitchesSayTheSystemHasNone) {
    take_qt_warnings();
    SettingsWindow w({}, false);
    w.show_page(10);
    SettingsPageData& s = w.settings();
    const QString no_start = QString::fromUtf8(start_at_sign_in_absent_text);
    QSignalSpy start(&s, &SettingsPageData::start_with_windows_changed);
    QSignalSpy explorer(&s, &SettingsPageData::explorer_menu_toggled);
    EXPECT_TRUE(w.press(QAccessible::CheckBox, QStringLiteral("Start with Windows")));
    EXPECT_TRUE(w.press(QAccessible::CheckBox, QStringLiteral("What's holding this? in the right-click menu")));
    EXPECT_EQ(start.count(), 0);
    EXPECT_EQ(explorer.count(), 0);
    EXPECT_FALSE(s.start_with_windows_switchable());
    EXPECT_EQ(s.start_with_windows_note(), no_start);
    EXPECT_FALSE(w.main().autostart_switchable());
    EXPECT_EQ(w.main().autostart_note(), no_start);
    EXPECT_FALSE(s.explorer_menu_switchable());
    EXPECT_EQ(s.explorer_menu_note(), QStringLiteral("This system has no File Explorer menu to add it to."));
    EXPECT_FALSE(s.task_manager_switchable());
    EXPECT_EQ(s.task_manager_note(), QStringLiteral("This system has no Task Manager for Ctrl+Shift+Esc to open."));
    EXPECT_TRUE(take_qt_warnings().isEmpty());
}

// On a full disk the samples try the save again a second after the failed write, then at
// pauses twice as long each time, not with every sample; the first try after room came back
// saves the choice.
TEST(SettingsPage, ASaveThatCannotBeWrittenIsTriedAgainAtLongerPauses) {
    take_qt_warnings();
    SettingsWindow w;
    w.show_page(10);
    double clock = 1000;
    w.ui.with_view([&](View& view) { view.prefs.monotonic = [&clock] { return clock; }; });
    ASSERT_TRUE(create_folders(w.folder()).ok());
    {
        FullDisk full;
        EXPECT_TRUE(w.press(QAccessible::PageTab, QStringLiteral("14 days")));
        EXPECT_NE(w.settings().settings_note(), QString());
        w.ui.with_view(settings_sample_step);  // fails: the next try a second on
        clock = 1001;
        w.ui.with_view(settings_sample_step);  // fails again: two seconds on
    }
    clock = 1002.9;
    w.ui.with_view(settings_sample_step);
    EXPECT_FALSE(w.settings_text().contains(QStringLiteral("keep_days=14")));
    clock = 1003;
    w.ui.with_view(settings_sample_step);
    w.settle();
    EXPECT_TRUE(w.settings_text().contains(QStringLiteral("keep_days=14\n")));
    EXPECT_EQ(w.settings().settings_note(), QString());
    EXPECT_TRUE(take_qt_warnings().isEmpty());
}

// Another copy holds settings.lock: the page says the choice was not saved, naming the file, and
// the next samples save it once the lock is free; a change still unsaved at exit is saved then.
TEST(SettingsPage, AChoiceThatCouldNotBeSavedIsSaidAndSavedLater) {
    take_qt_warnings();
    SettingsWindow w;
    w.show_page(10);
    SettingsPageData& s = w.settings();
    ASSERT_TRUE(create_folders(w.folder()).ok());
    Result<FileLock> held = try_lock_file(join_path(w.folder(), "settings.lock"));
    ASSERT_TRUE(held);

    EXPECT_TRUE(w.press(QAccessible::PageTab, QStringLiteral("14 days")));
    EXPECT_EQ(s.keep_history_choice(), 1);
    EXPECT_FALSE(w.settings_text().contains(QStringLiteral("keep_days=14")));
    const QString note = QString::fromStdString("Could not save " + join_path(w.folder(), "settings.txt") +
                                                ": another copy of Varnoke is saving it, so it is left as it is. "
                                                "Varnoke keeps trying; until it succeeds, your latest change lasts "
                                                "only until Varnoke closes.");
    EXPECT_EQ(s.settings_note(), note);
    EXPECT_TRUE(w.names(QAccessible::StaticText).contains(note));
    QQuickItem* shown = w.item("SettingsNote");
    ASSERT_NE(shown, nullptr);
    EXPECT_LE(shown->width(), w.window->width());
    EXPECT_GT(shown->property("lineCount").toInt(), 1);  // wrapped, not cut off

    w.ui.with_view(settings_sample_step);  // still held: still said
    EXPECT_EQ(s.settings_note(), note);
    held->release();
    w.ui.with_view(settings_sample_step);
    w.settle();
    EXPECT_TRUE(w.settings_text().contains(QStringLiteral("keep_days=14\n")));
    EXPECT_EQ(s.settings_note(), QString());
    EXPECT_FALSE(w.shown("SettingsNote"));

    held = try_lock_file(join_path(w.folder(), "settings.lock"));
    ASSERT_TRUE(held);
    EXPECT_TRUE(w.press(QAccessible::CheckBox, QStringLiteral("Keep recording when closed")));
    EXPECT_FALSE(w.settings_text().contains(QStringLiteral("keep_running=0")));
    held->release();
    w.ui.with_view(stop_update_workers);  // as at exit
    EXPECT_TRUE(w.settings_text().contains(QStringLiteral("keep_running=0\n")));
    EXPECT_TRUE(take_qt_warnings().isEmpty());
}

// A settings.txt over the bound is named on the page with why, never written over; once it
// can be read again, its choices are taken in under the ones made meanwhile.
TEST(SettingsPage, AnOversizedSettingsFileIsSaidAndLeftAlone) {
    take_qt_warnings();
    QTemporaryDir dir;
    const std::string folder = QDir(dir.path()).filePath(QStringLiteral("data")).toStdString();
    ASSERT_TRUE(create_folders(folder).ok());
    const std::string path = join_path(folder, "settings.txt");
    const std::string big = "updates=never\n" + std::string(2 << 20, '#');
    ASSERT_TRUE(write_file_atomically(path, big).ok());

    SettingsWindow w;
    w.view().data_folder = folder;
    w.view().prefs.settings = load_settings(folder);
    w.ui.with_view(refresh_settings_page);
    w.show_page(10);
    SettingsPageData& s = w.settings();
    const QString note = s.settings_note();
    EXPECT_TRUE(note.startsWith(QString::fromStdString("Could not read " + path + ": it holds 2.0 MB, more than the "
                                                       "1.0 MB Varnoke reads of such a file.")))
        << note.toStdString();
    EXPECT_TRUE(note.contains(QStringLiteral("does not look for new versions by itself")));
    EXPECT_TRUE(w.names(QAccessible::StaticText).contains(note));

    EXPECT_TRUE(w.press(QAccessible::PageTab, QStringLiteral("7 days")));
    w.ui.with_view(settings_sample_step);
    QFile file(QString::fromStdString(path));
    EXPECT_EQ(file.size(), static_cast<qint64>(big.size()));
    EXPECT_EQ(s.settings_note(), note);

    ASSERT_TRUE(write_file_atomically(path, "updates=never\nkeep_days=14\n").ok());
    w.ui.with_view(settings_sample_step);
    w.settle();
    const Settings saved = load_settings(folder);
    EXPECT_EQ(saved.keep_days, 7u);  // chosen meanwhile
    EXPECT_EQ(saved.updates, UpdatesMode::Never);  // the file's
    EXPECT_EQ(s.settings_note(), QString());
    EXPECT_TRUE(take_qt_warnings().isEmpty());
}

// Another copy on the data folder changes how long history is kept: this copy takes the choice
// in at its next sample, shows it, and prunes its history by it.
TEST(SettingsPage, AnotherCopysKeepChoiceIsTakenInAndPrunedBy) {
    take_qt_warnings();
    SettingsWindow w;
    w.view().history_recorder = open_history_recorder(w.folder(), w.view().prefs.settings.keep_days);
    w.show_page(10);
    ASSERT_TRUE(w.press(QAccessible::CheckBox, QStringLiteral("Keep recording when closed")));  // the file exists
    const auto recorded_days = [&w] {
        std::lock_guard hold(w.view().history_recorder->lock);
        return w.view().history_recorder->recorder.keep_days;
    };
    EXPECT_EQ(recorded_days(), 30u);

    Settings other = load_settings(w.folder());
    other.keep_days = 7;
    ASSERT_TRUE(save_settings(other).ok());
    w.ui.with_view(settings_sample_step);
    w.settle();
    EXPECT_EQ(w.settings().keep_history_choice(), 0);
    EXPECT_EQ(recorded_days(), 7u);
    EXPECT_FALSE(w.view().prefs.settings.keep_running);  // this copy's choice stays
    EXPECT_TRUE(w.settings_text().contains(QStringLiteral("keep_running=0\n")));

    // A save that merges the other copy's choice in prunes by it too.
    other.keep_days = 14;
    ASSERT_TRUE(save_settings(other).ok());
    EXPECT_TRUE(w.press(QAccessible::CheckBox, QStringLiteral("Open with Nerd out on")));
    EXPECT_EQ(w.view().prefs.settings.keep_days, 14u);
    w.ui.with_view(settings_sample_step);
    EXPECT_EQ(recorded_days(), 14u);
    EXPECT_TRUE(take_qt_warnings().isEmpty());
}

TEST(SettingsPage, KeepChoicesOutsideTheListAreClamped) {
    SettingsWindow w;
    const std::vector<std::pair<int, const char*>> cases = {{-1, "keep_days=7\n"}, {0, "keep_days=7\n"},
                                                            {2, "keep_days=30\n"}, {5, "keep_days=30\n"}};
    for (const auto& [choice, line] : cases) {
        w.settings().keep_history_chosen(choice);
        w.settle();
        EXPECT_TRUE(w.settings_text().contains(QString::fromUtf8(line))) << choice;
    }
}

TEST(SettingsPage, PromoClosedOnAboutGoesFromBothPagesForGood) {
    take_qt_warnings();
    {
        SettingsWindow w;
        w.show_page(11);
        EXPECT_EQ(w.about().promo_text(), "Also from Quembyware: Moss Beacon.");
        EXPECT_TRUE(w.shown("PromoCard"));
        EXPECT_TRUE(w.press(QAccessible::Button, QStringLiteral("Close")));
        EXPECT_TRUE(w.about().promo_text().isEmpty());
        EXPECT_TRUE(w.settings().promo_text().isEmpty());
        EXPECT_FALSE(w.shown("PromoCard"));
        EXPECT_TRUE(w.settings_text().contains(QStringLiteral("promo_dismissed=1\n")));
        // A restart reads the same folder.
        const SettingsState again = load_settings_state(w.folder(), {}, std::nullopt);
        EXPECT_TRUE(again.settings.promo_dismissed);
    }
    EXPECT_TRUE(take_qt_warnings().isEmpty());
}

// A callback that finds the app busy is dropped, and the control shows the stored value again.
TEST(SettingsPage, DroppedCallbackPutsBackWhatHolds) {
    SettingsWindow w;
    w.show_page(10);
    SettingsPageData& s = w.settings();
    ASSERT_TRUE(s.keep_running());
    w.ui.with_view([&](View&) {
        EXPECT_TRUE(do_accessible_default_action(*w.window, QAccessible::CheckBox, QStringLiteral("Keep recording when closed")));
        EXPECT_TRUE(do_accessible_default_action(*w.window, QAccessible::RadioButton, QStringLiteral("Never look")));
        EXPECT_FALSE(s.keep_running());  // the switch moved at once
        EXPECT_EQ(s.updates_mode(), 2);
    });
    w.settle();
    EXPECT_TRUE(s.keep_running());
    EXPECT_EQ(s.updates_mode(), 1);
    EXPECT_FALSE(QFile::exists(w.settings_file()));

    // The licences flag follows the list that stands.
    w.show_page(11);
    w.ui.with_view([&](View&) {
        EXPECT_TRUE(do_accessible_default_action(*w.window, QAccessible::Button, QStringLiteral("Show the licences")));
    });
    w.settle();
    EXPECT_FALSE(w.about().licences_shown());
    EXPECT_TRUE(w.about().licences().rows().empty());
}

TEST(UpdatePrompt, KindsNotesAndButtons) {
    take_qt_warnings();
    SettingsWindow w;
    w.show_page(10);
    SettingsPageData& s = w.settings();
    s.set_update_prompt_title(QStringLiteral("Varnoke 2.1.0 is ready."));
    s.set_update_prompt_body(QStringLiteral("Body"));
    s.set_update_prompt_shown(true);
    struct Case {
        int kind;
        bool offer, restart;
    };
    for (const Case c : {Case{0, true, false}, Case{1, false, true}, Case{2, false, false}, Case{5, false, false}}) {
        for (bool notes : {false, true}) {
            s.set_update_prompt_kind(c.kind);
            s.set_update_notes_heading(notes ? QStringLiteral("What is new in 2.1") : QString());
            s.set_release_notes(QStringLiteral("\u2022 Faster"));
            w.settle();
            EXPECT_EQ(w.shown("UpdatePromptOfferRow"), c.offer) << c.kind;
            EXPECT_EQ(w.shown("UpdatePromptRestartRow"), c.restart) << c.kind;
            EXPECT_EQ(w.shown("UpdatePromptNotes"), notes) << c.kind;
            EXPECT_EQ(w.names(QAccessible::StaticText).contains(QStringLiteral("WHAT IS NEW IN 2.1")), notes);
        }
    }
    s.set_update_notes_heading(QString::fromUtf8("stra\u00dfe"));
    w.settle();
    EXPECT_TRUE(w.names(QAccessible::StaticText).contains(QStringLiteral("STRASSE")));

    // Each button's callback; kind 0 → 1 swaps the rows. The handlers are the app's, which do
    // nothing here without an offer.
    QSignalSpy accepted(&s, &SettingsPageData::update_accepted);
    QSignalSpy later(&s, &SettingsPageData::update_later);
    QSignalSpy skipped(&s, &SettingsPageData::update_skipped);
    for (const char* name : {"Install and restart", "Later", "Skip this version"}) {
        s.set_update_prompt_shown(true);
        s.set_update_prompt_kind(0);
        w.settle();
        EXPECT_TRUE(w.press(QAccessible::Button, QString::fromUtf8(name))) << name;
    }
    s.set_update_prompt_shown(true);
    s.set_update_prompt_kind(0);
    w.settle();
    EXPECT_TRUE(w.shown("UpdatePromptOfferRow"));
    s.set_update_prompt_kind(1);
    w.settle();
    EXPECT_FALSE(w.shown("UpdatePromptOfferRow"));
    EXPECT_TRUE(w.press(QAccessible::Button, QStringLiteral("Restart now")));
    EXPECT_EQ(accepted.count(), 2);
    EXPECT_EQ(later.count(), 1);
    EXPECT_EQ(skipped.count(), 1);
    EXPECT_TRUE(take_qt_warnings().isEmpty());
}

// The notes page of an offer: its button shows only for an https address, which it hands to the
// browser; an idle flag that drops while a download runs.
TEST(UpdatePrompt, ReleaseNotesLinkOpensOnlyHttps) {
    take_qt_warnings();
    SettingsWindow w;
    w.show_page(10);
    SettingsPageData& s = w.settings();
    struct Case {
        UpdateStateKind kind;
        const char* notes;
        const char* link;
        bool idle;
    };
    const Case cases[] = {
        {UpdateStateKind::Offered, "- Faster, [details](https://quembyware.example/2.0)", "https://quembyware.example/2.0", true},
        {UpdateStateKind::DownloadingToRestart, "[details](https://quembyware.example/2.0)", "https://quembyware.example/2.0", false},
        {UpdateStateKind::Offered, "- Faster, [details](file:///C:/Windows/System32/calc.exe)", "", true},
        {UpdateStateKind::Offered, "- Faster, [details](http://quembyware.example/2.0)", "", true},
        {UpdateStateKind::Offered, "- Faster", "", true},
    };
    for (const Case& c : cases) {
        w.links.clear();
        w.ui.with_view([&](View& view) {
            view.prefs.updates.state.kind = c.kind;
            view.prefs.updates.state.version = "2.0";
            view.prefs.updates.state.notes = c.notes;
            refresh_update_section(view);
        });
        w.settle();
        EXPECT_EQ(s.release_notes_link(), QString::fromUtf8(c.link)) << c.notes;
        EXPECT_EQ(s.update_idle(), c.idle) << c.notes;
        EXPECT_EQ(w.shown("ReleaseNotesButton"), *c.link != 0) << c.notes;
        // The callback itself opens nothing but the https address the notes name.
        emit s.release_notes_opened();
        w.settle();
        EXPECT_EQ(w.links, *c.link ? QStringList{QString::fromUtf8(c.link)} : QStringList{}) << c.notes;
    }
    w.links.clear();
    w.ui.with_view([](View& view) {
        view.prefs.updates.state.kind = UpdateStateKind::Offered;
        view.prefs.updates.state.notes = "[notes](https://quembyware.example/n)";
        refresh_update_section(view);
    });
    w.settle();
    EXPECT_TRUE(w.press(QAccessible::Button, QStringLiteral("Open the release notes (goes online)")));
    EXPECT_EQ(w.links, QStringList{QStringLiteral("https://quembyware.example/n")});
    // Notes that do not open say why below the notes, until they open.
    const QString notes = s.release_notes();
    w.open_refusal = Error{"No browser is set.", 0};
    EXPECT_TRUE(w.press(QAccessible::Button, QStringLiteral("Open the release notes (goes online)")));
    EXPECT_EQ(s.release_notes(), notes + "\nThe release notes did not open: No browser is set.");
    EXPECT_TRUE(w.names(QAccessible::StaticText).contains(s.release_notes()));
    w.open_refusal.reset();
    EXPECT_TRUE(w.press(QAccessible::Button, QStringLiteral("Open the release notes (goes online)")));
    EXPECT_EQ(s.release_notes(), notes);
    EXPECT_EQ(w.links.size(), 3);
    EXPECT_TRUE(take_qt_warnings().isEmpty());
}

namespace {

// What the "Never look" card says: the button below it only where there is one.
QString never_look_description(QQuickWindow& window) {
    const std::function<QQuickItem*(QQuickItem*)> find = [&](QQuickItem* from) -> QQuickItem* {
        for (QQuickItem* child : from->childItems()) {
            if (child->objectName() == QLatin1String("OptionCard") && child->property("title").toString() == "Never look")
                return child;
            if (QQuickItem* found = find(child)) return found;
        }
        return nullptr;
    };
    QQuickItem* card = find(window.contentItem());
    return card ? card->property("description").toString() : QStringLiteral("(no card)");
}

}  // namespace

TEST(UpdateSection, WithoutAnInstallationThereIsNothingToLookFor) {
    SettingsWindow w;
    w.show_page(10);
    EXPECT_EQ(w.settings().update_status(), "Updates work in the installed Varnoke.");
    EXPECT_FALSE(w.shown("LookNowButton"));
    EXPECT_FALSE(w.shown("UpdatePrivacyNote"));
    EXPECT_EQ(never_look_description(*w.window), "Varnoke does not look for new versions.");
}

// A package downloaded by an earlier run, at the next start of an installed copy: it waits
// unless updates are automatic; then a Linux copy, which accepts no package, drops it and the
// updates section says why.
TEST(UpdateSection, AStagedPackageThatFailsItsCheckAtStartSaysWhy) {
    QTemporaryDir install;
    const QDir root(install.path());
    ASSERT_TRUE(root.mkpath(QStringLiteral("current")));
    QFile updater(root.filePath(QStringLiteral("varnoke-updater.exe")));
    ASSERT_TRUE(updater.open(QIODevice::WriteOnly));
    updater.close();
    const std::string store = package_store(install.path().toStdString());
    ASSERT_TRUE(create_folders(store).ok());
    const std::string bytes = "MZ version 9";
    const UpdateRelease release{"9.0.0", "", "varnoke-9.0.0.exe", bytes.size(), sha256_hex(bytes)};
    const std::string package = join_path(store, release.package);
    ASSERT_TRUE(write_file_atomically(package, bytes).ok());
    ASSERT_TRUE(write_staged_record(store, StagedRecord{release, {}}).ok());
    const std::string program = root.filePath(QStringLiteral("current/varnoke")).toStdString();

    SettingsWindow w;
    StagedStart start = put_staged_update_in_place(w.folder(), {}, program, false);
    EXPECT_FALSE(start.updater_started);
    EXPECT_FALSE(start.failure);
    EXPECT_EQ(path_kind(package), PathKind::File);

    w.view().prefs.settings.updates = UpdatesMode::Auto;
    ASSERT_TRUE(save_settings(w.view().prefs.settings).ok());
    // An elevated copy neither checks nor removes anything in the installation: the package and
    // its record wait for a launch with the user's rights.
    start = put_staged_update_in_place(w.folder(), {}, program, true);
    EXPECT_FALSE(start.updater_started);
    EXPECT_FALSE(start.failure);
    EXPECT_EQ(path_kind(package), PathKind::File);
    EXPECT_EQ(path_kind(staged_record_path(store)), PathKind::File);

    start = put_staged_update_in_place(w.folder(), {}, program, false);
    EXPECT_FALSE(start.updater_started);
    ASSERT_TRUE(start.failure);
    EXPECT_EQ(path_kind(package), PathKind::Missing);
    EXPECT_EQ(path_kind(staged_record_path(store)), PathKind::Missing);

    w.ui.with_view([&](View& view) {
        view.prefs.updates.state = *start.failure;
        refresh_update_section(view);
    });
    w.show_page(10);
    const QString status = w.settings().update_status();
    EXPECT_TRUE(status.startsWith(QStringLiteral("Could not put Varnoke 9.0.0 in place at "))) << status.toStdString();
    EXPECT_TRUE(status.contains(QStringLiteral(": the download did not match the list of versions, so it was not used.")))
        << status.toStdString();
}

// The download of an elevated copy goes through the updater, which it waits for: an updater
// that found itself with administrator rights the desktop lacks did nothing (its exit code 3),
// and the updates section says so and what to do, as the download step's answer reaches it.
TEST(UpdateSection, AnUpdaterThatRefusedToDownloadIsSaid) {
    SettingsWindow w;
    w.ui.with_view([](View& view) {
        UpdateFields& f = view.prefs.updates;
        f.state.kind = UpdateStateKind::DownloadingQuietly;
        f.state.version = "9.0.0";
        f.step_running = true;
        const DownloadResult refused{download_error_of_exit_code(updater_refused_exit_code), f.generation};
        on_download_result(f, view.prefs.settings, view.prefs.update_env, refused);
        refresh_update_section(view);
    });
    w.show_page(10);
    const QString status = w.settings().update_status();
    EXPECT_TRUE(status.startsWith(QStringLiteral("Could not download Varnoke 9.0.0 at "))) << status.toStdString();
    EXPECT_TRUE(status.contains(QStringLiteral(": the updater found itself with administrator rights that your desktop "
                                               "does not have, so it did nothing; start Varnoke without them to "
                                               "update.")))
        << status.toStdString();
}

// Waits, with a generous bound, until done() holds.
bool wait_for(const std::function<bool()>& done) { return eventually(done); }

// A test installation fed from a folder: the automatic look offers, "Later" defers, a manual
// look scrolls to the offer, and installing fails the package check (Linux accepts no package).
TEST(UpdateSection, FolderFeedOfferLaterLookAndInstall) {
    take_qt_warnings();
    QTemporaryDir feed;
    QTemporaryDir root;
    const std::string package = "not a signed package";
    {
        QFile list(feed.filePath(QStringLiteral("releases.json")));
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        list.write(QStringLiteral(R"({"releases": [{"version": "99.0.0", "notes": "- Faster", "package": "varnoke-99.0.0.exe", "size": %1, "sha256": "%2"}]})")
                       .arg(package.size())
                       .arg(QString::fromStdString(sha256_hex(package)))
                       .toUtf8());
        QFile bytes(feed.filePath(QStringLiteral("varnoke-99.0.0.exe")));
        ASSERT_TRUE(bytes.open(QIODevice::WriteOnly));
        bytes.write(package.data(), static_cast<qint64>(package.size()));
    }
    SettingsWindow w({"--update-feed", feed.path().toStdString(), "--update-root", root.path().toStdString()});
    w.show_page(10);
    SettingsPageData& s = w.settings();
    EXPECT_TRUE(w.shown("UpdatePrivacyNote"));
    EXPECT_TRUE(w.shown("LookNowButton"));
    EXPECT_EQ(never_look_description(*w.window), "Only when you press the button below.");

    w.ui.with_view([](View& view) {
        start_update_check(view.prefs.updates, view.prefs.update_env, false);
        refresh_update_section(view);
    });
    ASSERT_TRUE(wait_for([&] { return s.update_prompt_shown(); })) << s.update_status().toStdString();
    w.settle();
    EXPECT_EQ(s.update_prompt_kind(), 0);
    EXPECT_EQ(w.main().update_badge(), "Update");
    EXPECT_EQ(w.window->title(), QString::fromUtf8("Varnoke \u00b7 Update ready"));
    EXPECT_TRUE(w.shown("UpdatePromptNotes"));

    EXPECT_TRUE(w.press(QAccessible::Button, QStringLiteral("Later")));
    EXPECT_FALSE(s.update_prompt_shown());
    EXPECT_EQ(s.update_status(), "Varnoke 99.0.0 is ready. Varnoke asks again at its next look.");

    w.main().set_settings_scroll_y(120);
    w.settle();
    EXPECT_TRUE(w.press(QAccessible::Button, QStringLiteral("Look for updates now (goes online)")));
    ASSERT_TRUE(wait_for([&] { return s.update_prompt_shown(); }));
    w.settle();
    EXPECT_EQ(w.main().settings_scroll_y(), 0);

    // The download may fail before the press returns: note every kind the prompt took.
    std::vector<int> kinds;
    QObject::connect(&s, &SettingsPageData::update_prompt_kindChanged, &s,
                     [&] { kinds.push_back(s.update_prompt_kind()); });
    EXPECT_TRUE(w.press(QAccessible::Button, QStringLiteral("Install and restart")));
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), 2), kinds.end());
    ASSERT_TRUE(wait_for([&] { return !s.update_prompt_shown(); }));
    EXPECT_TRUE(s.update_status().contains(QStringLiteral("did not match"))) << s.update_status().toStdString();
    EXPECT_TRUE(take_qt_warnings().isEmpty());
}

// One version, set in the build: the About page, the update check, the report (which names
// program_version) and the record a running copy leaves for later launches all say it.
TEST(AboutPage, OneVersionEverywhere) {
    SettingsWindow w;
    EXPECT_EQ(w.about().version_text(), QStringLiteral("Version 1.0.0"));
    EXPECT_EQ(installed_version(), "1.0.0");
    EXPECT_EQ(w.view().prefs.updates.installed_version, "1.0.0");
    EXPECT_EQ(program_version(), "1.0.0");
    EXPECT_EQ(running_copy_stamp().version, "1.0.0");
}

TEST(AboutPage, TextsIconPrivacyAndLicences) {
    take_qt_warnings();
    SettingsWindow w;
    w.main().set_app_name(QStringLiteral("Varnoke"));
    w.show_page(11);
    const QStringList texts = w.names(QAccessible::StaticText);
    for (const QString& text : {QStringLiteral("Varnoke"), w.about().version_text(),
                                QStringLiteral("By Quembyware. Free, with nothing locked away."),
                                QStringLiteral("Your privacy"), QStringLiteral("Built with open-source parts"),
                                w.about().credit_text(), QStringLiteral("Built with Qt ") + QString::fromLatin1(qVersion())})
        EXPECT_TRUE(texts.contains(text)) << text.toStdString();
    EXPECT_TRUE(w.about().credit_text().startsWith(QStringLiteral("Built with Qt and ")));
    EXPECT_EQ(w.about().privacy_notes().rows().size(), 6u);
    int rows = 0;
    std::function<void(QQuickItem*)> count = [&](QQuickItem* item) {
        for (QQuickItem* child : item->childItems()) {
            if (child->objectName() == QLatin1String("PrivacyPointRow")) ++rows;
            count(child);
        }
    };
    count(w.window->contentItem());
    EXPECT_EQ(rows, 6);

    EXPECT_FALSE(w.shown("AboutIconCell"));
    w.main().set_has_app_icon(true);
    w.settle();
    EXPECT_TRUE(w.shown("AboutIconCell"));

    // The toolkit's link goes through the app's one road for web addresses.
    EXPECT_TRUE(w.press(QAccessible::Link, QStringLiteral("Qt's home page")));
    EXPECT_EQ(w.links, QStringList{QStringLiteral("https://www.qt.io/")});
    const QString credit = w.about().credit_text();
    w.open_refusal = Error{"No browser is set.", 0};
    EXPECT_TRUE(w.press(QAccessible::Link, QStringLiteral("Qt's home page")));
    EXPECT_EQ(w.about().credit_text(), credit + " Qt's home page did not open: No browser is set.");
    EXPECT_TRUE(w.names(QAccessible::StaticText).contains(w.about().credit_text()));
    w.open_refusal.reset();
    EXPECT_TRUE(w.press(QAccessible::Link, QStringLiteral("Qt's home page")));
    EXPECT_EQ(w.about().credit_text(), credit);

    // Both licence buttons write the flag before they call back.
    std::vector<bool> seen;
    QObject::connect(&w.about(), &AboutPageData::show_licences,
                     [&](bool shown) { seen.push_back(shown == w.about().licences_shown()); });
    EXPECT_TRUE(w.press(QAccessible::Button, QStringLiteral("Show the licences")));
    EXPECT_TRUE(w.shown("LicencesView"));
    EXPECT_GT(w.about().licences().rows().size(), 1u);
    EXPECT_TRUE(w.shown("LicenceRow"));
    // The first row: the title, the count of parts as its licence line, the toolkit's paragraph as its body.
    const LicenceSection head = w.about().licences().rows().front();
    const std::string count_line = head.subheading.substr(0, head.subheading.find(' '));
    EXPECT_TRUE(!count_line.empty() && count_line.find_first_not_of("0123456789") == std::string::npos) << head.subheading;
    EXPECT_TRUE(head.subheading.ends_with(" parts. Each licence text is written once, under the parts that use it."))
        << head.subheading;
    EXPECT_TRUE(head.body.ends_with("the first text below it is the one taken.")) << head.body;
    const std::vector<AccessibleNode> licence_texts = accessible_tree(*w.window);
    EXPECT_NE(find_accessible(licence_texts, QAccessible::StaticText, QString::fromStdString(head.subheading)), nullptr);
    EXPECT_NE(find_accessible(licence_texts, QAccessible::StaticText, QString::fromStdString(head.body)), nullptr);
    EXPECT_TRUE(w.press(QAccessible::Button, QStringLiteral("Back")));
    EXPECT_EQ(seen, (std::vector<bool>{true, true}));
    EXPECT_TRUE(w.about().licences().rows().empty());
    EXPECT_TRUE(w.shown("AboutPage"));
    EXPECT_TRUE(take_qt_warnings().isEmpty());
}

// A licence row shows outside text literally and leaves no gap for an empty line.
TEST(AboutPage, LicenceRowsShowTheirTextsLiterally) {
    take_qt_warnings();
    SettingsWindow w;
    w.show_page(11);
    w.about().set_licences_shown(true);
    w.about().licences().replace({{"libexample 1.0", "", "Copyright <name of author>"}, {"libother 2.0", "MIT", ""}});
    w.settle();
    const QStringList texts = w.names(QAccessible::StaticText);
    EXPECT_TRUE(texts.contains(QStringLiteral("Copyright <name of author>"))) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("MIT")));
    auto* list = w.item("LicenceList");
    ASSERT_NE(list, nullptr);
    QQuickItem* first = nullptr;
    QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, first), Q_ARG(int, 0));
    ASSERT_NE(first, nullptr);
    const QList<QQuickItem*> parts = first->childItems();
    // The heading, then the body right under it: the empty licence line takes no room.
    ASSERT_GE(parts.size(), 3);
    EXPECT_DOUBLE_EQ(parts[2]->y(), parts[0]->y() + parts[0]->height() + 4);
    EXPECT_TRUE(take_qt_warnings().isEmpty());
}

// The offer and the licences as their layouts place them: the prompt's 18 px above and below
// and 3 px between title and body; the licences' header row at the top, growing with a wrapped
// credit line, and the list 10 px under it, 16 px short of the bottom.
TEST(UpdatePrompt, AndLicencesViewKeepTheirPaddings) {
    SettingsWindow w;
    w.show_page(10);
    SettingsPageData& s = w.settings();
    s.set_update_prompt_title(QStringLiteral("Varnoke 2.1.0 is ready."));
    s.set_update_prompt_body(QStringLiteral("It installs in a few seconds and starts again where you were."));
    s.set_update_prompt_kind(2);
    s.set_update_prompt_shown(true);
    w.settle();
    QQuickItem* prompt = w.item("UpdatePrompt");
    QQuickItem* title = w.item("UpdatePromptTitle");
    QQuickItem* body = w.item("UpdatePromptBody");
    ASSERT_NE(prompt, nullptr);
    ASSERT_NE(title, nullptr);
    ASSERT_NE(body, nullptr);
    const QRectF title_box = title->mapRectToItem(prompt, QRectF(0, 0, title->width(), title->height()));
    const QRectF body_box = body->mapRectToItem(prompt, QRectF(0, 0, body->width(), body->height()));
    EXPECT_EQ(title_box.top(), 18);
    EXPECT_EQ(body_box.top(), title_box.bottom() + 3);
    EXPECT_EQ(prompt->height(), body_box.bottom() + 18);

    w.show_page(11);
    w.about().set_licences_shown(true);
    w.settle();
    QQuickItem* view = w.item("LicencesView");
    QQuickItem* row = w.item("LicencesHeaderRow");
    QQuickItem* credit = w.item("LicencesCredit");
    QQuickItem* list = w.item("LicenceList");
    ASSERT_NE(view, nullptr);
    ASSERT_NE(row, nullptr);
    ASSERT_NE(credit, nullptr);
    ASSERT_NE(list, nullptr);
    const auto box = [&](QQuickItem* item) { return item->mapRectToItem(view, QRectF(0, 0, item->width(), item->height())); };
    for (const int repeat : {1, 40}) {
        w.about().set_credit_text(QStringLiteral("Built with Qt and open-source parts. ").repeated(repeat));
        w.settle();
        SCOPED_TRACE(repeat);
        EXPECT_EQ(box(row).top(), 0);
        EXPECT_EQ(box(row).left(), 28);
        EXPECT_EQ(row->height(), std::max(30.0, std::ceil(credit->property("implicitHeight").toDouble())));
        EXPECT_EQ(credit->height(), row->height());
        EXPECT_EQ(box(list).top(), row->height() + 10);
        EXPECT_EQ(box(list).bottom(), view->height() - 16);
    }
    EXPECT_GT(row->height(), 30);
}

// A wheel notch moves the page 72 px, as on the other pages, and the position is kept: the app
// reads it, and a position the app sets moves the page.
TEST(SettingsPage, AWheelNotchScrollsAsOnOtherPagesAndThePlaceIsKept) {
    SettingsWindow w;
    w.window->resize(1000, 400);  // shorter than the page, so it scrolls
    w.show_page(10);
    QQuickItem* page = w.item("SettingsPage");
    ASSERT_NE(page, nullptr);
    QQuickItem* flick = page->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(flick, nullptr);
    ASSERT_GT(flick->property("contentHeight").toDouble(), flick->height() + 200);
    const QPoint inside = page->mapToScene(QPointF(page->width() / 2, page->height() / 2)).toPoint();
    QWheelEvent notch(inside, w.window->mapToGlobal(inside), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w.window, &notch);
    // The scroll has ended once the page stops moving.
    ASSERT_TRUE(eventually([&] {
        w.settle();
        return !flick->property("moving").toBool() && flick->property("contentY").toDouble() > 0;
    }));
    EXPECT_DOUBLE_EQ(flick->property("contentY").toDouble(), 72);
    EXPECT_DOUBLE_EQ(w.main().settings_scroll_y(), 72);

    // Away and back, the page is where it was; a place the app sets, it goes to.
    w.show_page(11);
    w.show_page(10);
    EXPECT_DOUBLE_EQ(flick->property("contentY").toDouble(), 72);
    w.main().set_settings_scroll_y(0);
    w.settle();
    EXPECT_DOUBLE_EQ(flick->property("contentY").toDouble(), 0);
}
