// The Startup page in the real offscreen window with the real handlers, over a fake list of
// entries and a fake switch: nothing touches the machine's startup.
// Kept whole, though long: one page driven through one fixture.
#include <QCoreApplication>
#include <QQmlApplicationEngine>
#include <QFont>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>

#include "accessibility_tree.h"
#include "component_host.h"
#include "qt_test_support.h"
#include "scratch_folder.h"
#include "startup/startup_list.h"
#include "startup/startup_page.h"
#include "startup/startup_switch.h"
#include "window/acting/action_glue.h"
#include "window/action_log/action_log_glue.h"
#include "window/processes/process_list_glue.h"
#include "window/shared/main_window.h"
#include "window/shared/theme_data.h"
#include "window/shared/ui_thread.h"
#include "window/shell/app_life.h"
#include "window/shell/ui_globals_holder.h"
#include "window/shell/view.h"
#include "window/shell/window_setup.h"
#include "window/startup/startup_glue.h"
#include "window/startup/startup_page_data.h"
#include "window/windows/windows_glue.h"

namespace {

// A door a worker waits at until the test opens it.
class Door {
public:
    // Shuts the door so the next pass() blocks; a worker already past it carries on.
    void close() {
        std::lock_guard hold(lock_);
        open_ = false;
    }
    // Sets the flag under the lock, then wakes every waiter after the lock is released, so the
    // woken threads do not block at once on a mutex still held here.
    void open() {
        {
            std::lock_guard hold(lock_);
            open_ = true;
        }
        changed_.notify_all();
    }
    // Returns at once when the door is open; otherwise blocks until open() runs, and the predicate
    // form checks the flag again after any spurious wakeup.
    void pass() {
        std::unique_lock hold(lock_);
        changed_.wait(hold, [this] { return open_; });
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    // Starts open, so workers pass freely unless a test closes the door first.
    bool open_ = true;
};

// What the fake machine starts: one entry of every kind, keyed by the ids the given keys make.
struct FakeStartup {
    // Each list call passes this door before it takes the lock, so a closed door holds the page's
    // read pending while the test can still read lists() and changes().
    Door list_door;
    // Each change call passes this door first, so a closed door keeps a switch in flight.
    Door change_door;
    // Guards on, error, lists, keys and changed, which worker-side lambdas write and the test
    // reads through StartupWindow::changes() and lists().
    std::mutex lock;
    // Keyed by entry name, so change and the approval callbacks in ops.system write the same flag.
    std::map<std::string, bool> on;  // by name; missing: on
    // Nonzero makes every change fail with this code, after the id has already been recorded.
    uint32_t error = 0;              // what the next switches fail with
    // Incremented once per list call; a test compares it before and after a switch to see the list
    // read again.
    int lists = 0;
    // change rebuilds the entries with these keys, so the ids it matches against are the ones the
    // page last received.
    StartupKeys keys = startup_run_keys();  // those of the last list
    // One id is appended per change call, whether that change succeeds, fails or matches nothing.
    std::vector<std::string> changed;       // ids, in order

    // Opens both doors so a worker still blocked in pass() can return; the lambdas from ops()
    // share ownership, so the object outlives this test's own pointer until they finish.
    ~FakeStartup() {
        list_door.open();
        change_door.open();
    }

    // Builds a fresh list on each call, so a flag stored in on shows at the next read; callers
    // hold lock, since this reads on.
    std::vector<StartupItem> items(const StartupKeys& keys) {
        // Ids: a task gets "task|\\" plus the name and a service "service|" plus the name; any
        // other kind takes startup_item_id of its target, or the kind name, "|" and the name when
        // it has no target.
        const auto make = [&](StartupKind kind, const char* name, const char* file = nullptr) {
            StartupItem item;
            item.kind = kind;
            item.name = name;
            if (file) item.file = file;
            if (kind == StartupKind::Task) item.id = std::string("task|\\") + name;
            else if (kind == StartupKind::Service) item.id = std::string("service|") + name;
            else if (const std::optional<StartupTarget> target = startup_item_target(item, keys))
                item.id = startup_item_id(*target);
            else item.id = std::string(startup_kind_name(kind)) + "|" + name;
            // A name missing from on counts as on, so all nine entries start switched on.
            const auto found = on.find(name);
            item.on = found == on.end() || found->second;
            return item;
        };
        // Chat is the only entry with a company and Audio the only one marked windows_own; the
        // first test expects eight counted entries plus one hidden Windows' own.
        StartupItem chat = make(StartupKind::RunUser, "Chat", "/apps/Chat.exe");
        chat.company = "Quemby Ltd";
        StartupItem audio = make(StartupKind::Service, "Audio");
        audio.windows_own = true;
        return {chat,
                make(StartupKind::RunMachine, "Backup", "/apps/backup.exe"),
                make(StartupKind::RunOnceUser, "Setup once"),
                make(StartupKind::FolderUser, "Notes.lnk", "/apps/notes.exe"),
                make(StartupKind::Task, "Updater"),
                make(StartupKind::Service, "Sync"),
                audio,
                make(StartupKind::RunUser, "VARNOKE", "/apps/varnoke.exe"),
                make(StartupKind::RunUser, "Guard", "/apps/guard.exe")};
    }

    // Takes the shared pointer so every lambda co-owns the fake and can run on a worker after the
    // test's window has let go of it.
    StartupOps ops(const std::shared_ptr<FakeStartup>& self) {
        StartupOps ops;
        // Waits at list_door before locking, records the call and the keys, then returns the
        // entries built from the current flags.
        ops.list = [self](const StartupKeys& keys, const std::vector<std::string>&) {
            self->list_door.pass();
            std::lock_guard hold(self->lock);
            ++self->lists;
            self->keys = keys;
            return self->items(keys);
        };
        // Records the id and then fails when error is set; otherwise it stores the new flag for
        // the matching entry and returns the state that entry had before, with error code 0.
        ops.change = [self](const StartupTarget& target, bool on, uint64_t) {
            self->change_door.pass();
            std::lock_guard hold(self->lock);
            const std::string id = startup_item_id(target);
            self->changed.push_back(id);
            if (self->error) return StartupSwitchResult{std::nullopt, self->error};
            for (const StartupItem& item : self->items(self->keys)) {
                if (item.id != id) continue;
                self->on[item.name] = on;
                // item was built before on was written, so item.on is the old value: a missing
                // approval value when it was on, an off approval value when it was off.
                return StartupSwitchResult{item.on ? StartupState{StateMissing{}}
                                                   : StartupState{ApprovedBytes{approval_off_value(1)}},
                                           0};
            }
            // No entry has this id: fails with 2, which FailedSwitchesSayWhy expects to read as
            // "It is no longer there".
            return StartupSwitchResult{std::nullopt, 2};
        };
        // Only Chat's file gives an icon, a 2 by 2 image of 16 bytes (4 per pixel), so the page
        // shows has_icon for Chat and not for Backup.
        ops.icon = [](const std::string& path, uint32_t) -> std::optional<IconImage> {
            if (path != "/apps/Chat.exe") return std::nullopt;
            return IconImage{std::vector<uint8_t>(16, 255), 2, 2};
        };
        // Returns 0 for success; writes that reach the approval callbacks rather than change still
        // land in on, so the next read shows them.
        const auto named = [self](const std::string& value, bool on) {
            std::lock_guard hold(self->lock);
            self->on[value] = on;
            return 0u;
        };
        // The approval bytes decide the flag through approval_bytes_on.
        ops.system.write_approved = [named](RegistryRoot, const std::string&, const std::string& value,
                                            const std::vector<uint8_t>& bytes) {
            return named(value, approval_bytes_on(bytes));
        };
        // Deleting an approval value counts as turning the entry on.
        ops.system.delete_approved = [named](RegistryRoot, const std::string&, const std::string& value) {
            return named(value, true);
        };
        return ops;
    }
};

// Parsed once per process in a function-local static; a failed parse yields an empty library
// rather than an error.
const std::shared_ptr<const CardLibrary>& cards() {
    static const std::shared_ptr<const CardLibrary> library = [] {
        // Guard's card has end = "never", and QuestionBeforeTurningOffAgainstAdvice expects the
        // question for exactly that entry.
        Result<CardLibrary> parsed = parse_card_text(R"([[card]]
exe = ["guard.exe"]
name = "Guard"
what = "Keeps watch over the PC."
end = "never"
)");
        return std::make_shared<const CardLibrary>(parsed.ok() ? std::move(*parsed) : CardLibrary{});
    }();
    return library;
}

// Members are destroyed in reverse order, so ui and fake go before the engine and the window's
// globals they refer to.
struct StartupWindow {
    ScratchFolder folder;
    UiGlobalsHolder holder;
    QQmlApplicationEngine engine;
    QQuickWindow* window = nullptr;
    UiThread ui;
    // Each window gets its own fake, so counts and flags never carry over from one test to the
    // next.
    std::shared_ptr<FakeStartup> fake = std::make_shared<FakeStartup>();

    // handlers: whether the app's handlers answer the page (without them the test fills the
    // model itself and watches the callbacks).
    explicit StartupWindow(bool handlers = true, bool elevated = false,
                           std::optional<std::string> startup_root = std::nullopt) {
        // Builds the View from the window's globals, the card library, the admin flag, the
        // optional startup root, an action log and the fake's ops, hands it to ui and opens
        // posting before any handler is connected.
        window = load_main_window(engine, holder);
        auto view = std::make_unique<View>();
        view->globals = &holder;
        view->cards = cards();
        view->elevated = elevated;
        // RefusalsSayWhyAndSwitchNothing passes a root here for its test-mode runs and
        // std::nullopt otherwise.
        view->start.startup_root = std::move(startup_root);
        // The log file sits in this window's scratch folder, so each window starts with an empty
        // action log and a single switch leaves exactly one entry.
        view->action_log = load_action_log(folder.file("actions.log"));
        view->action_log.lock_wait = window_log_lock_wait;
        view->startup_ops = fake->ops(fake);
        ui.set_view(std::move(view));
        ui.open_posting();
        // Without handlers nothing answers the page's signals; the tests that pass false fill the
        // model themselves and spy on the signals instead.
        if (handlers) {
            connect_process_list(ui, holder.main_window());
            connect_actions(ui, holder.main_window());
            connect_action_log_page(ui, holder.main_window());
            connect_windows_page(ui, holder.windows_page_data());
            connect_startup_page(ui, holder.startup_page_data());
        }
        window->show();
        // Waits up to 120000 ms for the window to be exposed before any test clicks on it.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window, 120'000));
    }
    // Closes posting first so no further results are posted to the UI, then opens both doors so a
    // worker still waiting in list or change can finish.
    ~StartupWindow() {
        ui.close_posting();
        fake->list_door.open();
        fake->change_door.open();
    }

    MainWindow& main() { return holder.main_window(); }
    StartupPageData& data() { return holder.startup_page_data(); }
    View& view() { return *ui.view_for_tests(); }
    void settle() { settle_window(*window); }
    // Sets the page and emits page_changed by hand, so the connected handlers react as they would
    // to navigation, then settles the window.
    void show_page(int page) {
        main().set_current_page(page);
        emit main().page_changed(page);
        settle();
    }
    // Shows the Startup page and waits for the fake read to be shown.
    void open_startup() {
        // Page 6 is the Startup page; the page item's object name is page6.
        show_page(6);
        // Waits until no read is running and at least one listing has arrived.
        ASSERT_TRUE(eventually([&] { return !view().startup.loading && view().startup.listed; }));
        settle();
    }
    // Looks only among shown items, under from when one is given and under the window's content
    // otherwise.
    QQuickItem* item(const char* object_name, const QString& text = {}, QQuickItem* from = nullptr) {
        return shown_item(from ? from : window->contentItem(), object_name, text);
    }
    // The list's row item that shows the entry (kind 1) named so.
    QQuickItem* entry_row(const QString& name) {
        // Searches the list's content item, so only rows the list has created as items can be
        // found; returns null when the list is not shown.
        QQuickItem* list = item("StartupList");
        if (!list) return nullptr;
        for (QQuickItem* row : list->property("contentItem").value<QQuickItem*>()->childItems()) {
            // Kind 1 rows are entries; the headings, questions and messages between them are
            // skipped.
            if (row->objectName() != "StartupEntryRow" || row->property("kind").toInt() != 1) continue;
            if (item("StartupEntryName", name, row)) return row;
        }
        return nullptr;
    }
    // Null when the row is missing or shows a state text in place of the switch, as it does while
    // a change is in flight.
    QQuickItem* entry_switch(const QString& name) {
        QQuickItem* row = entry_row(name);
        return row ? row->property("entry_switch").value<QQuickItem*>() : nullptr;
    }
    // Flips an entry's switch as a click does.
    void flip(const QString& name) {
        QQuickItem* target = entry_switch(name);
        ASSERT_NE(target, nullptr) << name.toStdString();
        // Clicks the switch's centre in scene coordinates, so the press travels the window's
        // normal mouse path.
        const QPointF at = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, {}, at.toPoint());
        settle();
    }
    const std::vector<StartupRow>& rows() { return data().entries().rows(); }
    // The row under the entry's: "2 <question>", "3 <message>", or "" when the next row is
    // another entry's or a heading.
    std::string under(const std::string& name) {
        // Reads the model rows, not the items; a question keeps its text in maker and a message in
        // name, the same split line_of uses.
        const std::vector<StartupRow>& all = rows();
        // The i + 1 bound stops before the last row, so an entry at the very end reports "".
        for (size_t i = 0; i + 1 < all.size(); ++i) {
            if (all[i].kind != 1 || all[i].name != name) continue;
            const StartupRow& next = all[i + 1];
            if (next.kind == 2) return "2 " + next.maker;
            if (next.kind == 3) return "3 " + next.name;
            return {};
        }
        return {};
    }
    const StartupRow* entry(const std::string& name) {
        for (const StartupRow& row : rows())
            if (row.kind == 1 && row.name == name) return &row;
        return nullptr;
    }
    // Read under the fake's lock because worker-side lambdas append to changed.
    size_t changes() {
        std::lock_guard hold(fake->lock);
        return fake->changed.size();
    }
    int lists() {
        std::lock_guard hold(fake->lock);
        return fake->lists;
    }
    QString header() {
        // Returns an empty string when either the page or its header is not shown.
        QQuickItem* page = item("page6");
        QQuickItem* header = page ? item("PageHeader", {}, page) : nullptr;
        return header ? header->property("description").toString() : QString();
    }
};

// A switchable entry row, on by default; initial is the first character of name, or empty for an
// empty name.
StartupRow plain_entry(const std::string& id, const std::string& name, bool on = true) {
    StartupRow row;
    row.kind = 1;
    row.id = id;
    row.name = name;
    row.initial = name.substr(0, 1);
    row.location = "At sign-in, for you";
    row.switchable = true;
    row.on = on;
    return row;
}

// Kind 2 rows carry their text in maker and all other kinds in name, which is where under() looks
// for it.
StartupRow line_of(int32_t kind, const std::string& text) {
    StartupRow row;
    row.kind = kind;
    (kind == 2 ? row.maker : row.name) = text;
    return row;
}

}  // namespace

// take_qt_warnings is called first to drop earlier warnings, so the final check sees only this
// test's own.
TEST(StartupView, FirstReadGroupsAndWindowsOwn) {
    take_qt_warnings();
    StartupWindow w;
    // The door is closed before the page is shown, so the first read stays pending and the reading
    // note can be checked.
    w.fake->list_door.close();
    w.show_page(6);
    ASSERT_NE(w.item("StartupReadingNote"), nullptr);
    EXPECT_EQ(w.item("StartupReadingNote")->property("text").toString(), "Reading what starts by itself.");
    EXPECT_EQ(w.header(), "What starts by itself.");
    // No read has finished yet, so there is no Windows' own count to show.
    EXPECT_EQ(w.data().windows_own_label(), "");

    w.fake->list_door.open();
    ASSERT_TRUE(eventually([&] { return w.view().startup.listed; }));
    w.settle();
    EXPECT_EQ(w.item("StartupReadingNote"), nullptr);
    // Eight is the nine entries minus Audio, the single Windows' own entry.
    EXPECT_EQ(w.header(), "8 programs start by themselves, besides Windows' own.");
    EXPECT_EQ(w.item("WindowsOwnLabel")->property("text").toString(), "Show Windows' own (1)");
    EXPECT_EQ(w.item("StartupNote")->property("text").toString(),
              "Off leaves it installed; the action log turns it back on.");
    std::vector<std::string> headings;
    for (const StartupRow& row : w.rows())
        if (row.kind == 0) headings.push_back(row.name);
    // Chat, Backup, Setup once, Notes.lnk, Updater, VARNOKE and Guard make seven in sign-in; Sync
    // is the one service, since Audio stays hidden while Windows' own are not shown.
    EXPECT_EQ(headings, (std::vector<std::string>{"Starts when you sign in (7)", "Services that start with Windows (1)"}));
    ASSERT_NE(w.item("StartupGroupHeading"), nullptr);
    ASSERT_NE(w.entry_row("Chat"), nullptr);
    EXPECT_EQ(w.item("StartupLocation", {}, w.entry_row("Chat"))->property("text").toString(),
              "At sign-in, for you \u00b7 Quemby Ltd");
    EXPECT_NE(w.entry_row("Guard"), nullptr);
    EXPECT_TRUE(w.entry("Chat")->has_icon);
    // The key is the file path lower-cased and percent-encoded: "/apps/Chat.exe" becomes
    // "%2Fapps%2Fchat.exe".
    EXPECT_EQ(w.entry("Chat")->icon, "image://icons/%2Fapps%2Fchat.exe");
    EXPECT_FALSE(w.entry("Backup")->has_icon);

    // The header switch lists Windows' own and hides them again.
    QQuickItem* own = w.item("ToggleSwitch", {}, w.item("StartupPage"));
    ASSERT_NE(own, nullptr);
    for (bool shown : {true, false}) {
        // Each pass clicks at (19, 10) in the switch's own coordinates: the first click shows
        // Audio, the second hides it again.
        QTest::mouseClick(w.window, Qt::LeftButton, {}, own->mapToScene(QPointF(19, 10)).toPoint());
        w.settle();
        EXPECT_EQ(w.view().startup.show_windows_own, shown);
        EXPECT_EQ(own->property("checked").toBool(), shown);
        EXPECT_EQ(w.entry("Audio") != nullptr, shown);
    }
    // A read later, with rows shown, never brings the reading message back.
    w.view().startup.read_at.reset();
    w.fake->list_door.close();
    w.show_page(4);
    w.show_page(6);
    EXPECT_TRUE(w.data().reading());
    EXPECT_EQ(w.item("StartupReadingNote"), nullptr);
    EXPECT_EQ(w.item("StartupNote")->property("text").toString(), "Reading the list again.");
    w.fake->list_door.open();
    // Lets the held read finish before the window is torn down and the warnings are checked.
    EXPECT_TRUE(eventually([&] { return !w.view().startup.loading; }));
    EXPECT_EQ(take_qt_warnings(), QStringList());
}

// Without administrator rights the note is the header's second line: inside the header, above
// the body, which moves down to make room.
// A system without startup lists (Linux) says so in the header and offers no Windows' own.
TEST(StartupView, ASystemWithoutListsOffersNoWindowsOwn) {
    StartupWindow w;
    // Set before open_startup, so the first read already sees no startup lists.
    w.view().startup_ops.lists_present = false;
    w.open_startup();
    EXPECT_EQ(w.header(), "This system has no startup list that Varnoke reads.");
    EXPECT_EQ(w.item("WindowsOwnLabel"), nullptr);
    EXPECT_NE(w.item("StartupNote"), nullptr);
}

TEST(StartupView, TheAdminNoteIsTheHeadersSecondLine) {
    StartupWindow w;
    w.show_page(6);
    QQuickItem* page = w.item("page6");
    ASSERT_NE(page, nullptr);
    QQuickItem* header = w.item("PageHeader", {}, page);
    QQuickItem* body = w.item("pageBody6", {}, page);
    ASSERT_NE(header, nullptr);
    ASSERT_NE(body, nullptr);
    // The body's place without the note is kept, so the later check can prove that the body moved
    // down.
    const double body_without = body->y();
    EXPECT_EQ(w.item("pageSecondLine", {}, page), nullptr);

    const QString note = QStringLiteral("Without administrator rights, Windows hides some details.");
    w.main().set_admin_note(note);
    w.settle();
    QQuickItem* line = w.item("pageSecondLine", note, header);
    ASSERT_NE(line, nullptr);
    const QRectF drawn = line->mapRectToItem(page, QRectF(0, 0, line->width(), line->height()));
    EXPECT_LE(drawn.bottom(), header->y() + header->height());
    // With the note shown, the body starts 18 below the header's bottom edge.
    EXPECT_EQ(body->y(), header->y() + header->height() + 18);
    EXPECT_GT(body->y(), body_without);
    // The note is drawn at 12 pixels and fits on a single line.
    EXPECT_EQ(line->property("font").value<QFont>().pixelSize(), 12);
    EXPECT_EQ(line->property("lineCount").toInt(), 1);
}

TEST(StartupView, TurningOffLoggingAndUndo) {
    take_qt_warnings();
    StartupWindow w;
    w.open_startup();
    // Closing the door keeps the coming switch in flight, so the in-between state can be checked.
    w.fake->change_door.close();
    w.flip("Chat");
    // In flight: "On" in place of the switch.
    EXPECT_EQ(w.entry_switch("Chat"), nullptr);
    QQuickItem* state = w.item("StartupStateText", {}, w.entry_row("Chat"));
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->property("text").toString(), "On");

    w.fake->change_door.open();
    // Settling inside the poll lets the window apply the result between checks.
    ASSERT_TRUE(eventually([&] {
        w.settle();
        return w.entry_switch("Chat") != nullptr && !w.view().startup.loading;
    }));
    EXPECT_FALSE(w.entry_switch("Chat")->property("checked").toBool());
    EXPECT_EQ(w.under("Chat"), "3 It will not start by itself. You can still start it yourself, and nothing is removed.");
    ASSERT_NE(w.item("StartupMessageLine"), nullptr);
    // One successful switch leaves one log entry, and its undo is a change of kind "startup".
    ASSERT_EQ(w.view().action_log.entries.size(), 1u);
    const LogEntry logged = w.view().action_log.entries.back();
    EXPECT_EQ(logged.text, "Turned off Chat at startup.");
    ASSERT_TRUE(std::holds_alternative<UndoChange>(logged.undo));
    EXPECT_EQ(std::get<UndoChange>(logged.undo).what, "startup");

    // The Action log lists it; its undo turns Chat back on, and the page shows that after its read.
    w.show_page(4);
    const std::vector<ActionLogRow>& log_rows = w.main().action_log_rows().rows();
    EXPECT_TRUE(std::any_of(log_rows.begin(), log_rows.end(),
                            [](const ActionLogRow& row) { return row.text == "Turned off Chat at startup."; }));
    // The undo adds a second log entry pointing back at the first and clears read_at, so the next
    // visit to the page reads the list again.
    emit w.main().undo_requested(static_cast<int>(logged.id));
    w.settle();
    ASSERT_EQ(w.view().action_log.entries.size(), 2u);
    EXPECT_EQ(w.view().action_log.entries.back().undoes, logged.id);
    EXPECT_FALSE(w.view().startup.read_at.has_value());
    w.show_page(6);
    // Only after that read does the model show Chat on again.
    ASSERT_TRUE(eventually([&] { return w.view().startup.read_at.has_value(); }));
    w.settle();
    ASSERT_NE(w.entry("Chat"), nullptr);
    EXPECT_TRUE(w.entry("Chat")->on);
    EXPECT_TRUE(w.entry_switch("Chat")->property("checked").toBool());
    EXPECT_EQ(take_qt_warnings(), QStringList());
}

// The "never" entry asks once before it is turned off; turning on never asks.
TEST(StartupView, QuestionBeforeTurningOffAgainstAdvice) {
    take_qt_warnings();
    StartupWindow w;
    w.open_startup();
    // The "2 " prefix is how under() reports a question row.
    const std::string question = "2 Varnoke's advice is to leave it on. Turn it off anyway?";
    // Done means the fake has recorded count changes and the page holds no switch still in flight.
    const auto finished = [&](size_t count) {
        return eventually([&] { return w.changes() == count && w.view().startup.switching.empty(); });
    };

    // Against the advice, the question takes the keyboard focus on the safe answer, so Return
    // keeps the entry on; Escape keeps it on too and gives the focus back to its switch.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        w.flip("Guard");
        EXPECT_EQ(w.under("Guard"), question) << key;
        EXPECT_EQ(focused_button(*w.window), "Keep it on") << key;
        QTest::keyClick(w.window, key);
        w.settle();
        EXPECT_EQ(w.under("Guard"), "") << key;
        EXPECT_EQ(w.changes(), 0u) << key;
        EXPECT_TRUE(w.entry("Guard")->on) << key;
    }
    // After Escape the focus is back on Guard's switch.
    ASSERT_NE(w.entry_switch("Guard"), nullptr);
    EXPECT_TRUE(w.entry_switch("Guard")->hasActiveFocus());

    w.flip("Guard");
    EXPECT_EQ(w.under("Guard"), question);
    ASSERT_NE(w.item("StartupConfirmLine"), nullptr);
    // Focus the user takes out of the list stays out while rows change under the question.
    QQuickItem* own = w.item("ToggleSwitch", {}, w.item("StartupPage"));
    ASSERT_NE(own, nullptr);
    own->forceActiveFocus(Qt::TabFocusReason);
    std::vector<StartupRow> changed = w.rows();
    // Adding a space to the heading's text gives the rewrite a real change to apply.
    changed.front().name += " ";
    w.data().entries().rewrite(changed);
    w.settle();
    EXPECT_EQ(focused_button(*w.window), "");
    EXPECT_TRUE(own->hasActiveFocus());
    QQuickItem* keep = w.item("TextButton", "Keep it on");
    ASSERT_NE(keep, nullptr);
    // Invokes the button's clicked signal directly instead of moving the mouse.
    QMetaObject::invokeMethod(keep, "clicked");
    w.settle();
    EXPECT_EQ(w.under("Guard"), "");
    EXPECT_EQ(w.changes(), 0u);

    // A second flip while the question stands switches.
    w.flip("Guard");
    w.flip("Guard");
    ASSERT_TRUE(finished(1));
    w.settle();
    EXPECT_FALSE(w.entry("Guard")->on);

    // Turning on never asks.
    w.flip("Guard");
    ASSERT_TRUE(finished(2));
    w.settle();
    EXPECT_TRUE(w.entry("Guard")->on);

    // "Turn it off" answers yes, here from the keyboard: Space on the switch asks, Shift+Tab
    // reaches "Turn it off" and Return answers.
    w.entry_switch("Guard")->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(w.window, Qt::Key_Space);
    w.settle();
    EXPECT_EQ(w.under("Guard"), question);
    EXPECT_EQ(focused_button(*w.window), "Keep it on");
    QTest::keyClick(w.window, Qt::Key_Backtab, Qt::ShiftModifier);
    w.settle();
    EXPECT_EQ(focused_button(*w.window), "Turn it off");
    QTest::keyClick(w.window, Qt::Key_Return);
    ASSERT_TRUE(finished(3));
    w.settle();
    EXPECT_FALSE(w.entry("Guard")->on);
    EXPECT_EQ(take_qt_warnings(), QStringList());
}

TEST(StartupView, RefusalsSayWhyAndSwitchNothing) {
    // One expected outcome: the entry, the window's test mode and admin flag, and the message that
    // must appear under it.
    struct Case {
        const char* entry;
        bool test_mode;
        bool admin;
        const char* message;  // empty: switched
    };
    const std::vector<Case> cases = {
        {"Audio", false, true, "Part of Windows. Varnoke leaves it alone."},
        {"VARNOKE", false, true,
         "This is Varnoke. Turn it on or off with Start with Windows in Settings or on the History page."},
        {"Setup once", false, true, "It runs once at the next sign-in, then Windows removes it."},
        {"Setup once", true, true, "It runs once at the next sign-in, then Windows removes it."},
        {"Backup", true, false, "Shown only. Varnoke is in test mode and changes nothing outside its test key."},
        {"Backup", false, false, "Only administrators can change this one."},
        {"Sync", false, false, "Only administrators can change this one."},
        {"Backup", false, true, ""},
        {"VARNOKE", true, false, ""},
        {"Chat", true, false, ""},
    };
    // Four windows, one for each pairing of test mode and admin rights; each runs only the cases
    // that match it.
    for (const bool test_mode : {false, true}) {
        for (const bool admin : {false, true}) {
            StartupWindow w(true, admin,
                            test_mode ? std::optional<std::string>("Software\\VarnokeTest\\Startup") : std::nullopt);
            w.open_startup();
            // Shows Windows' own so that Audio has a row to switch.
            emit w.data().show_windows_own_changed(true);
            w.settle();
            for (const Case& c : cases) {
                if (c.test_mode != test_mode || c.admin != admin) continue;
                const std::string trace = std::string(c.entry) + (test_mode ? " in test mode" : "") +
                                          (admin ? " as administrator" : "");
                const size_t before = w.changes();
                const StartupRow* row = w.entry(c.entry);
                ASSERT_NE(row, nullptr) << trace;
                // Asks for the opposite of the entry's current state through the page's signal,
                // without a click.
                emit w.data().switch_entry(QString::fromStdString(row->id), !row->on);
                w.settle();
                // A refusal shows its message under the entry and sends nothing to the fake.
                if (*c.message) {
                    EXPECT_EQ(w.under(c.entry), std::string("3 ") + c.message) << trace;
                    EXPECT_EQ(w.changes(), before) << trace;
                    // Any later flip clears it.
                    const StartupRow* other = w.entry("Notes");
                    // A switch request on another entry clears the message.
                    emit w.data().switch_entry(QString::fromStdString(other->id), other->on);
                    w.settle();
                    EXPECT_EQ(w.under(c.entry), "") << trace;
                } else {
                    // An allowed switch shows up as exactly one more recorded change.
                    EXPECT_TRUE(eventually([&] { return w.changes() == before + 1; })) << trace;
                }
                // Waits until no switch is in flight and no read is running before the next case,
                // so a re-read never overlaps it; on failure the trace prints the counts.
                ASSERT_TRUE(eventually([&] { return w.view().startup.switching.empty() && !w.view().startup.loading; }))
                    << trace << ": " << w.view().startup.switching.size() << " switching, loading "
                    << w.view().startup.loading << ", " << w.changes() << " changes, " << w.lists() << " lists";
                w.settle();
            }
        }
    }
}

TEST(StartupView, FailedSwitchesSayWhy) {
    struct Case {
        uint32_t error;
        bool admin;
        const char* message;
    };
    // Code 2 is also what the fake's change returns for an id it cannot find; the admin flag
    // selects between the two messages for code 5.
    const std::vector<Case> cases = {
        {2, false, "It is no longer there. The list is read again."},
        {5, false, "Windows refused. Without administrator rights, Varnoke cannot change this one."},
        {5, true, "Windows refused. It protects this one, even from administrators."},
        {50, false, "Windows refused the change."},
    };
    for (const Case& c : cases) {
        StartupWindow w(true, c.admin);
        w.open_startup();
        // Set after the first read, so that read still succeeds and only the switch fails.
        w.fake->error = c.error;
        const int lists = w.lists();
        w.flip("Chat");
        // A failed switch leads to a new read, so the wait counts one change and one more list
        // call.
        ASSERT_TRUE(eventually([&] { return w.changes() == 1 && w.lists() == lists + 1 && !w.view().startup.loading; }))
            << c.error;
        w.settle();
        EXPECT_EQ(w.under("Chat"), std::string("3 ") + c.message) << c.error;
        // The failure leaves Chat on, and its log entry offers no undo.
        EXPECT_TRUE(w.entry("Chat")->on) << c.error;
        ASSERT_EQ(w.view().action_log.entries.size(), 1u);
        EXPECT_EQ(w.view().action_log.entries.back().text, "Could not change Chat at startup.");
        EXPECT_TRUE(std::holds_alternative<UndoNone>(w.view().action_log.entries.back().undo));
    }
}

// Click, Space and the accessible action each ask once; the knob follows only the model. The
// header switch writes the property first; an app write moves it silently.
TEST(StartupView, SwitchesAskTheApp) {
    take_qt_warnings();
    // No handlers are connected: the test fills the model itself and spies on the signals.
    StartupWindow w(false);
    w.show_page(6);
    w.data().entries().rewrite({line_of(0, "Starts when you sign in (1)"), plain_entry("approved|a", "Alpha")});
    w.settle();
    QSignalSpy asked(&w.data(), &StartupPageData::switch_entry);
    QQuickItem* knob = w.entry_switch("Alpha");
    ASSERT_NE(knob, nullptr);

    // A click, Space on the focused switch and the accessible default action each emit one request
    // with the entry's id and false.
    QTest::mouseClick(w.window, Qt::LeftButton, {}, knob->mapToScene(QPointF(19, 10)).toPoint());
    knob->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(w.window, Qt::Key_Space);
    ASSERT_TRUE(do_accessible_default_action(*w.window, QAccessible::CheckBox, "Alpha"));
    w.settle();
    ASSERT_EQ(asked.size(), 3);
    for (const QList<QVariant>& call : asked) {
        EXPECT_EQ(call.at(0).toString(), "approved|a");
        EXPECT_FALSE(call.at(1).toBool());
    }
    // The knob stays checked until the model itself is rewritten with the entry off.
    EXPECT_TRUE(knob->property("checked").toBool());
    w.data().entries().rewrite({line_of(0, "Starts when you sign in (1)"), plain_entry("approved|a", "Alpha", false)});
    w.settle();
    EXPECT_FALSE(w.entry_switch("Alpha")->property("checked").toBool());

    QSignalSpy shown(&w.data(), &StartupPageData::show_windows_own_changed);
    QQuickItem* own = w.item("ToggleSwitch", {}, w.item("StartupPage"));
    ASSERT_NE(own, nullptr);
    // Checks, whenever the signal fires, that the property already holds the new value.
    QObject::connect(&w.data(), &StartupPageData::show_windows_own_changed, &w.data(),
                     [&](bool on) { EXPECT_EQ(w.data().show_windows_own(), on); });
    QTest::mouseClick(w.window, Qt::LeftButton, {}, own->mapToScene(QPointF(19, 10)).toPoint());
    ASSERT_TRUE(do_accessible_default_action(*w.window, QAccessible::CheckBox, "Show Windows' own"));
    w.settle();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown.at(0).at(0).toBool());
    EXPECT_FALSE(shown.at(1).at(0).toBool());
    // A write from the app moves the switch without a signal, so the spy still holds two calls.
    w.data().set_show_windows_own(true);
    w.settle();
    EXPECT_TRUE(own->property("checked").toBool());
    EXPECT_EQ(shown.size(), 2);
    EXPECT_EQ(take_qt_warnings(), QStringList());
}

// Rows rewritten in place: focus stays with the entry, or leaves the list when it is gone.
TEST(StartupView, FocusStaysWithItsEntry) {
    take_qt_warnings();
    StartupWindow w(false);
    w.show_page(6);
    std::vector<StartupRow> rows = {line_of(0, "Starts when you sign in (4)"), plain_entry("a", "Alpha"),
                                    plain_entry("b", "Bravo"), plain_entry("c", "Charlie"), plain_entry("d", "Delta")};
    w.data().entries().rewrite(rows);
    w.settle();
    w.entry_switch("Delta")->forceActiveFocus(Qt::TabFocusReason);
    w.settle();

    // The message is inserted before Charlie's row, under Bravo, shifting both Charlie and Delta
    // down by one.
    rows.insert(rows.begin() + 3, line_of(3, "Only administrators can change this one."));
    w.data().entries().rewrite(rows);
    w.settle();
    ASSERT_NE(w.entry_switch("Delta"), nullptr);
    EXPECT_TRUE(w.entry_switch("Delta")->hasActiveFocus());
    EXPECT_FALSE(w.entry_switch("Charlie")->hasActiveFocus());

    // Removing the message again shifts Delta back, and focus stays with it.
    rows.erase(rows.begin() + 3);
    w.data().entries().rewrite(rows);
    w.settle();
    EXPECT_TRUE(w.entry_switch("Delta")->hasActiveFocus());

    // New header texts keep the page, and focus with it.
    QQuickItem* page = w.item("StartupPage");
    w.data().set_windows_own_label("Show Windows' own (1)");
    w.data().set_count_text("4 programs start by themselves, besides Windows' own.");
    w.settle();
    // The same page item remains after the header texts change, so the list and its focus are not
    // rebuilt.
    EXPECT_EQ(w.item("StartupPage"), page);
    EXPECT_TRUE(w.entry_switch("Delta")->hasActiveFocus());

    // Dropping Delta, the focused entry, sends focus out of the list: no ancestor of the focus
    // holder may be the list.
    rows.pop_back();
    w.data().entries().rewrite(rows);
    w.settle();
    QQuickItem* holder = w.window->activeFocusItem();
    for (QQuickItem* at = holder; at; at = at->parentItem()) EXPECT_NE(at->objectName(), "StartupList");
    EXPECT_EQ(take_qt_warnings(), QStringList());
}

TEST(StartupView, RowHeightsColoursAndCells) {
    take_qt_warnings();
    StartupWindow w(false);
    w.show_page(6);
    StartupRow described = plain_entry("a", "Alpha");
    described.maker = "Chats with friends";
    described.running = "Running now, 20 MB";
    StartupRow off = plain_entry("b", "Bravo", false);
    off.switchable = false;
    StartupRow long_one = plain_entry("c", std::string(300, 'W'));
    long_one.location = std::string(300, 'L');
    StartupRow odd;
    odd.kind = 7;
    // Rows in order: heading, described entry, question, message, a row of unknown kind 7, the
    // entry that cannot switch, and the long entry.
    w.data().entries().rewrite({line_of(0, "Starts when you sign in (3)"), described, line_of(2, "Turn it off anyway?"),
                                line_of(3, "Done."), odd, off, long_one});
    w.settle();

    QQuickItem* list = w.item("StartupList");
    ASSERT_NE(list, nullptr);
    std::vector<std::pair<int, double>> heights;
    for (QQuickItem* row : list->property("contentItem").value<QQuickItem*>()->childItems())
        if (row->objectName() == "StartupEntryRow")
            heights.emplace_back(static_cast<int>(row->y()), row->height());
    // Sorting by y puts the heights in display order: heading 40, described entry 54, question 46,
    // message 30, unknown kind 30, then two entries of 54.
    std::sort(heights.begin(), heights.end());
    std::vector<double> by_order;
    for (const auto& h : heights) by_order.push_back(h.second);
    EXPECT_EQ(by_order, (std::vector<double>{40, 54, 46, 30, 30, 54, 54}));

    ThemeData& theme = w.holder.theme_data();
    QQuickItem* alpha = w.entry_row("Alpha");
    QQuickItem* bravo = w.entry_row("Bravo");
    ASSERT_TRUE(alpha && bravo);
    EXPECT_NE(w.item("StartupDescription", {}, alpha), nullptr);
    EXPECT_EQ(w.item("StartupRunning", {}, alpha)->property("text").toString(), "Running now, 20 MB");
    EXPECT_EQ(w.item("StartupDescription", {}, bravo), nullptr);
    EXPECT_EQ(w.item("StartupRunning", {}, bravo), nullptr);
    EXPECT_EQ(w.item("StartupIconLayer", {}, alpha)->opacity(), 1.0);
    // An entry that cannot switch draws its icon at 0.55 opacity and its name in the secondary
    // colour, and shows "Off" as text outside the tab order.
    EXPECT_DOUBLE_EQ(w.item("StartupIconLayer", {}, bravo)->opacity(), 0.55);
    EXPECT_EQ(w.item("StartupEntryName", {}, alpha)->property("color").value<QColor>(), theme.text());
    EXPECT_EQ(w.item("StartupEntryName", {}, bravo)->property("color").value<QColor>(), theme.text_secondary());
    EXPECT_EQ(w.item("StartupStateText", {}, bravo)->property("text").toString(), "Off");
    EXPECT_FALSE(w.item("StartupStateText", {}, bravo)->property("activeFocusOnTab").toBool());
    QQuickItem* long_row = w.entry_row(QString(300, 'W'));
    ASSERT_NE(long_row, nullptr);
    // A 300-character name and location are both cut short rather than widening the row.
    EXPECT_TRUE(w.item("StartupEntryName", {}, long_row)->property("truncated").toBool());
    EXPECT_TRUE(w.item("StartupLocation", {}, long_row)->property("truncated").toBool());
    EXPECT_EQ(w.item("StartupQuestion")->property("color").value<QColor>(), theme.warning());
    EXPECT_EQ(take_qt_warnings(), QStringList());
}

// An entry whose running-now text leaves its text column no width, then a record that gives
// the room back: the name line settles without a binding loop at any width, and the two lines
// then sit as one block in the middle of the row, the name line as high as its taller text.
TEST(StartupView, ACrowdedEntryLaysOutItsLinesWithoutALoop) {
    take_qt_warnings();
    StartupWindow w(false);
    w.show_page(6);
    StartupRow entry = plain_entry("a", "Alpha");
    entry.maker = "Chats with friends";
    // The first pass writes a 200-character running text that crowds the text column; the second
    // gives the room back.
    for (const std::string& running : {std::string(200, 'R'), std::string("Running now, 20 MB")}) {
        entry.running = running;
        w.data().entries().rewrite({line_of(0, "Starts when you sign in (1)"), entry});
        w.settle();
    }
    QQuickItem* row = w.entry_row("Alpha");
    ASSERT_NE(row, nullptr);
    QQuickItem* name = w.item("StartupEntryName", {}, row);
    QQuickItem* description = w.item("StartupDescription", {}, row);
    QQuickItem* location = w.item("StartupLocation", {}, row);
    ASSERT_TRUE(name && description && location);
    // The location sits one pixel below the taller of the name and the description.
    const double line = std::max(name->implicitHeight(), description->implicitHeight());
    EXPECT_GT(line, 0);
    EXPECT_EQ(location->y(), line + 1);
    const double top = name->mapToItem(row, QPointF(0, 0)).y();
    const double bottom = location->mapToItem(row, QPointF(0, location->implicitHeight())).y();
    // top + bottom = 54 centres the block in a 54-high row: a block starting at 10 must end at 44.
    EXPECT_DOUBLE_EQ(top + bottom, 54);
    EXPECT_EQ(take_qt_warnings(), QStringList());
}

// What a screen reader finds on the page.
TEST(StartupView, Accessibility) {
    StartupWindow w(false);
    w.show_page(6);
    w.data().set_notice("Off leaves it installed; the action log turns it back on.");
    w.data().set_windows_own_label("Show Windows' own (2)");
    StartupRow fixed = plain_entry("b", "Bravo");
    fixed.switchable = false;
    w.data().entries().rewrite({line_of(0, "Starts when you sign in (2)"), plain_entry("a", "Alpha"),
                                line_of(2, "Turn it off anyway?"), fixed, line_of(3, "Done.")});
    w.settle();
    const std::vector<AccessibleNode> nodes = accessible_tree(*w.window);
    // Each of these texts must reach a screen reader as static text.
    for (const char* text : {"Off leaves it installed; the action log turns it back on.", "Show Windows' own (2)",
                             "Starts when you sign in (2)", "Alpha", "At sign-in, for you", "Turn it off anyway?",
                             "On", "Done."})
        EXPECT_NE(find_accessible(nodes, QAccessible::StaticText, text), nullptr) << text;
    const AccessibleNode* own = find_accessible(nodes, QAccessible::CheckBox, "Show Windows' own");
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(own->states.contains("checkable"));
    EXPECT_FALSE(own->states.contains("checked"));
    const AccessibleNode* alpha = find_accessible(nodes, QAccessible::CheckBox, "Alpha");
    ASSERT_NE(alpha, nullptr);
    EXPECT_TRUE(alpha->states.contains("checked"));
    // An entry that cannot switch offers no checkbox; its state reaches the reader as the "On"
    // text instead.
    EXPECT_EQ(find_accessible(nodes, QAccessible::CheckBox, "Bravo"), nullptr);
    for (const char* button : {"Turn it off", "Keep it on"})
        EXPECT_NE(find_accessible(nodes, QAccessible::Button, button), nullptr) << button;
    // The list is exposed with an empty name.
    EXPECT_NE(find_accessible(nodes, QAccessible::List, ""), nullptr);
}

// A click that finds the app busy is dropped; the Windows'-own switch goes back to what the app
// holds. A read that comes back during a borrow waits for it, and the header with it.
TEST(StartupView, BusyAppDropsClicksAndDelaysTheRead) {
    take_qt_warnings();
    StartupWindow w;
    // The closed door keeps the first read pending while the view is borrowed.
    w.fake->list_door.close();
    w.show_page(6);
    QQuickItem* own = w.item("ToggleSwitch", {}, w.item("StartupPage"));
    ASSERT_NE(own, nullptr);
    // Inside with_view the app is busy, so activating the header switch is dropped, although the
    // switch has already written its property.
    ASSERT_TRUE(w.ui.with_view([&](View&) {
        QMetaObject::invokeMethod(own, "activate");
        EXPECT_TRUE(w.data().show_windows_own());
        // The posted count is kept, so the wait below can see the read's answer queued behind the
        // borrow.
        const uint64_t posted = w.ui.posted_for_tests();
        w.fake->list_door.open();
        // The read's answer has arrived and waits for the borrow.
        ASSERT_TRUE(eventually([&] { return w.lists() == 1 && w.ui.posted_for_tests() > posted; }));
        // The header still shows the reading text, because the answer waits until the borrow ends.
        EXPECT_EQ(w.header(), "What starts by itself.");
    }));
    w.settle();
    // Once the borrow ends, the switch returns to what the app holds, and the queued read then
    // fills the header.
    EXPECT_FALSE(w.view().startup.show_windows_own);
    EXPECT_FALSE(w.data().show_windows_own());
    EXPECT_FALSE(own->property("checked").toBool());
    ASSERT_TRUE(eventually([&] { return w.view().startup.listed; }));
    w.settle();
    EXPECT_EQ(w.header(), "8 programs start by themselves, besides Windows' own.");
    EXPECT_EQ(take_qt_warnings(), QStringList());
}

// The loader's body asks for each program file's icon once, skipping those already kept.
TEST(StartupView, LoaderExtractsEachNewIconOnce) {
    // Builds an item with only a name and an optional file path.
    const auto item = [](const char* name, std::optional<std::string> file) {
        StartupItem entry;
        entry.name = name;
        entry.file = std::move(file);
        return entry;
    };
    struct Case {
        std::vector<StartupItem> items;
        std::vector<std::string> known;
        std::vector<std::string> asked;  // the paths given to the icon reader, in order
        std::vector<std::string> kept;   // the keys of the icons handed back
    };
    // The first case has two paths that differ only in case plus an entry with no file, so one
    // path is read and kept under its lower-cased key; the second skips the known path and keeps
    // nothing from the one that yields no icon.
    const std::vector<Case> cases = {
        {{item("A", "C:\\Apps\\Chat.exe"), item("B", "c:\\apps\\chat.EXE"), item("C", std::nullopt)},
         {},
         {"C:\\Apps\\Chat.exe"},
         {"c:\\apps\\chat.exe"}},
        {{item("A", "C:\\Apps\\Chat.exe"), item("B", "C:\\Apps\\Empty.exe")},
         {"c:\\apps\\chat.exe"},
         {"C:\\Apps\\Empty.exe"},
         {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> asked;
        StartupOps ops;
        ops.list = [&](const StartupKeys&, const std::vector<std::string>&) { return c.items; };
        ops.icon = [&](const std::string& path, uint32_t size) -> std::optional<IconImage> {
            asked.push_back(path);
            // The size given to load_startup_items, 30, reaches the icon reader unchanged.
            EXPECT_EQ(size, 30u);
            if (path.find("Empty") != std::string::npos) return std::nullopt;
            return IconImage{std::vector<uint8_t>(16, 255), 2, 2};
        };
        const StartupLoad load = load_startup_items(ops, startup_run_keys(), {}, c.known, 30);
        // The entries come back exactly as listed; only the icons depend on known.
        EXPECT_EQ(load.items, c.items);
        EXPECT_EQ(asked, c.asked);
        std::vector<std::string> kept;
        for (const StartupIcon& icon : load.icons) kept.push_back(icon.key);
        EXPECT_EQ(kept, c.kept);
    }
}

// A service turned off and on again from the page, over the real listing and switch on a fake
// service manager: both entries name it as the service list does, the older change (undone by
// the newer one) offers no undo, and after a restart as administrator neither does the newer
// one, which that run would refuse to put back.
TEST(StartupView, AServiceSwitchedTwiceKeepsItsNameAndOneUndo) {
    // start_type starts at 2 and is changed only through set_service_start_type.
    struct Service {
        std::mutex lock;
        uint32_t start_type = 2;
    };
    const auto service = std::make_shared<Service>();
    StartupSystem system;
    // All other listings are empty, so the only entry the page shows is the service.
    system.registry_values = [](RegistryRoot, const std::string&) { return std::vector<RegistryValueReading>{}; };
    system.approved_value = [](RegistryRoot, const std::string&, const std::string&) {
        return std::optional<std::vector<uint8_t>>{};
    };
    system.folder_entries = [](const std::string&) { return std::vector<FolderEntryReading>{}; };
    system.shortcut = [](const std::string&) { return std::optional<ShortcutReading>{}; };
    system.tasks = [](size_t) { return std::vector<TaskReading>{}; };
    system.version_strings = [](const std::string&) { return VersionStrings{}; };
    system.expand = [](const std::string& text) { return std::optional<std::string>(text); };
    system.env = [](const char*) { return std::optional<std::string>{}; };
    system.windows_folder = [] { return std::string("C:\\Windows\\"); };
    const auto config = [service](const std::string& name) {
        std::lock_guard hold(service->lock);
        return ServiceConfigReading{name, "Tidy Service", "C:\\Tools\\tidyd.exe", service->start_type, false};
    };
    system.services = [config] { return std::vector<ServiceConfigReading>{config("tidyd")}; };
    system.service_config = [config](const std::string& name) -> Result<ServiceConfigReading> {
        // Any other name fails with code 1060.
        if (name != "tidyd") return Error{"gone", 1060};
        return config(name);
    };
    system.set_service_start_type = [service](const std::string&, uint32_t type) {
        std::lock_guard hold(service->lock);
        service->start_type = type;
        return 0u;
    };
    system.set_service_delayed = [](const std::string&, bool) { return 0u; };

    // Opened as administrator, so the service switch is allowed.
    StartupWindow w(true, true);
    // Replaces the fake's ops with the real listing and switch over the service system, from
    // inside the borrowed view.
    ASSERT_TRUE(w.ui.with_view([&](View& view) {
        view.startup_ops.list = [system](const StartupKeys& keys, const std::vector<std::string>& extra) {
            return list_startup_items(keys, extra, system);
        };
        view.startup_ops.change = [system](const StartupTarget& target, bool on, uint64_t stamp) {
            return switch_startup_item(target, on, stamp, system);
        };
        view.startup_ops.system = system;
    }));
    w.open_startup();
    const StartupRow* row = w.entry("Tidy Service");
    ASSERT_NE(row, nullptr);
    const QString id = QString::fromStdString(row->id);
    // Turns the service off and then on again, waiting each time for the log entry and the read
    // that follows it.
    for (const bool on : {false, true}) {
        const size_t logged = w.view().action_log.entries.size();
        emit w.data().switch_entry(id, on);
        ASSERT_TRUE(eventually([&] {
            w.settle();
            // Logged, and the list read again after it.
            return w.view().action_log.entries.size() == logged + 1 && w.view().startup.switching.empty() &&
                   !w.view().startup.loading && w.view().startup.read_at.has_value();
        }));
    }
    const std::vector<LogEntry>& entries = w.view().action_log.entries;
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].text, "Set Tidy Service to start only when needed.");
    EXPECT_EQ(entries[1].text, "Set Tidy Service to start with Windows again.");
    EXPECT_EQ(entries[1].name, "Tidy Service");

    w.show_page(4);
    const auto undo_labels = [&] {
        std::vector<std::string> labels;
        for (const ActionLogRow& row : w.main().action_log_rows().rows())
            if (row.is_entry) labels.push_back(row.undo_label);
        return labels;
    };
    // The newest entry is listed first and offers "Turn off again"; the older one, undone by the
    // newer, offers nothing.
    EXPECT_EQ(undo_labels(), (std::vector<std::string>{"Turn off again", ""}));

    // Started again as administrator: the changes are an earlier run's.
    ASSERT_TRUE(w.ui.with_view([](View& view) {
        // Clearing own_ids makes both changes look like an earlier run's, and the refresh then
        // drops their undo labels.
        view.action_log.own_ids.clear();
        refresh_action_log(view);
    }));
    w.settle();
    EXPECT_EQ(undo_labels(), (std::vector<std::string>{"", ""}));
}
