/*
 * Runs the Startup page's work on the UI thread. Entering the page, or finishing a switch, calls
 * spawn_startup_loader; it runs load_startup_items on a detached "startup" thread and posts the
 * result back through the worker gate to show_startup_items. A click on the page goes through
 * startup_entry_switched or startup_entry_answered to switch_startup_entry; its "startup-change"
 * thread posts its result to show_startup_switch. Both paths end in refresh_startup_page, which
 * builds the page model from StartupPageState and adds icons from the shared program_icons map,
 * keyed by lower-cased path. The workers take copies of what they need and reach the View only
 * through post_through.
 */
#include "window/startup/startup_glue.h"

#include <algorithm>
#include <memory>
#include <set>

#include "base/unicode.h"
#include "console/start_options.h"
#include "processes/sampler.h"
#include "startup/startup_list.h"
#include "startup/startup_page.h"
#include "sys/clock.h"
#include "sys/startup.h"
#include "sys/threads.h"
#include "window/shared/program_icons.h"
#include "window/shared/shell_calls.h"
#include "window/shared/ui_global.h"
#include "window/shared/ui_thread.h"
#include "window/startup/startup_page_data.h"

namespace {

// A list read this many seconds ago or more is read again when the page is entered.
constexpr double startup_list_max_age = 5.0;

// A linear search that returns the first item with that id. It returns null when the current list
// no longer holds the id, for instance after a read has replaced the list.
const StartupItem* find_item(const StartupPageState& state, const std::string& id) {
    for (const StartupItem& item : state.items)
        if (item.id == id) return &item;
    return nullptr;
}

// Starts the change on thread "startup-change"; a thread that cannot start counts as a failed
// switch, logged like one.
void switch_startup_entry(StartupAccess view, const StartupItem& item, bool on) {
    // When no target comes back, no thread starts and nothing is shown here.
    const std::optional<StartupTarget> target = startup_switch_begin(view.startup, item, view.startup_keys);
    if (!target) return;
    Result<NamedThread> thread = start_named_thread(
        "startup-change", default_thread_stack,
        [gate = view.workers, change = view.startup_ops.change, item, target = *target, on] {
            // The stamp is taken on the worker, at the moment of the change.
            const StartupSwitchResult result = change(target, on, file_time_now());
            post_through(gate, [item, target, on, result](View& later) {
                show_startup_switch(later, item, target, on, result);
            });
        });
    if (!thread) {
        // The failure takes the same continuation at once, so the log entry, the new read and the
        // refreshes follow as they would for a finished switch.
        show_startup_switch(view, item, *target, on, StartupSwitchResult{std::nullopt, thread.error().code});
        return;
    }
    // Detached: nothing joins the thread.
    thread->detach();
}

}  // namespace

StartupOps system_startup_ops() {
    StartupOps ops;
    // The system calls are wrapped, so tests can put their own functions in the same fields.
    ops.list = [](const StartupKeys& keys, const std::vector<std::string>& extra) {
        return list_startup_items(keys, extra);
    };
    ops.change = [](const StartupTarget& target, bool on, uint64_t stamp) {
        return switch_startup_item(target, on, stamp);
    };
    ops.icon = icon_pixels;
    // Checked once, when the ops are made, not on each read.
    ops.lists_present = startup_lists_present();
    return ops;
}

StartupLoad load_startup_items(const StartupOps& ops, const StartupKeys& keys,
                               const std::vector<std::string>& extra_services, const std::vector<std::string>& known,
                               uint32_t icon_size) {
    StartupLoad load;
    // With no list function the load holds no items.
    if (ops.list) load.items = ops.list(keys, extra_services);
    // Without an icon function no icons are extracted.
    if (!ops.icon) return load;
    // Seeded with the paths the store already holds, so their icons are not extracted again.
    std::set<std::string> tried(known.begin(), known.end());
    for (const StartupItem& item : load.items) {
        if (!item.file) continue;
        // Lower-cased, so "C:\App.exe" and "c:\app.exe" lead to one extraction: with known
        // {"b.exe"} and files A.exe, a.exe and B.exe, only a.exe's icon is extracted.
        std::string key = unicode_lower(*item.file);
        // A path counts as tried even when its extraction fails, so it is not attempted a second
        // time in this load.
        if (!tried.insert(key).second) continue;
        if (std::optional<IconImage> image = ops.icon(*item.file, icon_size))
            load.icons.push_back({std::move(key), std::move(*image)});
    }
    return load;
}

void spawn_startup_loader(StartupAccess view) {
    if (view.closing || !startup_read_requested(view.startup)) return;
    std::vector<std::string> known;
    known.reserve(view.program_icons.size());
    // Taken on the UI thread, because the worker must not read program_icons while the window adds
    // to it.
    for (const auto& [key, address] : view.program_icons) known.push_back(key);
    Result<NamedThread> thread = start_named_thread(
        "startup", default_thread_stack,
        [gate = view.workers, ops = view.startup_ops, keys = view.startup_keys,
         extra = startup_changed_services(view.action_log.entries), known = std::move(known),
         icon_size = view.icon_size] {
            // Held by a shared_ptr so the posted callback can be copied, while the load itself is
            // moved, not copied, into show_startup_items.
            auto load = std::make_shared<StartupLoad>(load_startup_items(ops, keys, extra, known, icon_size));
            post_through(gate, [load](View& later) { show_startup_items(later, std::move(*load)); });
        });
    // Clearing both flags lets a later visit to the page try again, since enter_startup_page
    // starts no read while loading is set.
    if (!thread) {
        view.startup.loading = false;
        view.startup.reread = false;
        return;
    }
    thread->detach();
}

void show_startup_items(StartupAccess view, StartupLoad load) {
    // A false result means another read was asked for while this one ran; the list is then read
    // again below.
    const bool kept = startup_read_finished(view.startup, std::move(load.items), monotonic_seconds());
    for (const StartupIcon& icon : load.icons) {
        const QString address = keep_program_icon(icon.key, icon.image.pixels, icon.image.width, icon.image.height);
        // Icons are stored even when the window is gone; an empty address is not stored.
        if (!address.isEmpty()) view.program_icons[icon.key] = address.toStdString();
    }
    // With the window gone, neither a new read nor a refresh follows.
    if (!window_live(view.globals)) return;
    if (!kept) spawn_startup_loader(view);
    if (view.current_page == PageId::Startup) refresh_startup_page(view);
}

void show_startup_switch(StartupAccess view, const StartupItem& item, const StartupTarget& target, bool on,
                         const StartupSwitchResult& result) {
    // Written before the window check, so the log entry is kept even during shutdown.
    startup_switch_finished(view.startup, view.action_log, item, target, on, result, view.elevated, file_time_now());
    if (!window_live(view.globals)) return;
    // Each switch that reaches this point is followed by a fresh read of the list.
    spawn_startup_loader(view);
    refresh_startup_page(view);
    view.shell.refresh(Refresh::ActionLog);
}

void refresh_startup_page(StartupAccess view) {
    if (!window_live(view.globals)) return;
    // Used when the View has no card library, so the model always has one to read.
    static const CardLibrary no_cards;
    // With no snapshot yet, the model sees no running programs.
    const RunningMemory running = view.latest ? startup_running_memory(*view.latest) : RunningMemory{};
    StartupPageModel model = startup_page_model(view.startup, running, view.cards ? *view.cards : no_cards,
                                                view.startup_keys.test, view.elevated, view.startup_ops.lists_present);
    // Each entry's icon, when the shared store holds one for its program file.
    std::map<std::string, const std::string*> files;
    // An id-to-file map, so each row's lookup below is a map search rather than a scan of the
    // items.
    for (const StartupItem& item : view.startup.items)
        if (item.file) files.emplace(item.id, &*item.file);
    for (StartupRow& row : model.entries) {
        // Only rows of kind 1 can get an icon.
        if (row.kind != 1) continue;
        const auto file = files.find(row.id);
        if (file == files.end()) continue;
        // Lower-cased to match the keys that load_startup_items stores.
        const auto icon = view.program_icons.find(unicode_lower(*file->second));
        if (icon == view.program_icons.end()) continue;
        row.icon = icon->second;
        row.has_icon = true;
    }
    StartupPageData& data = *view.startup_page_data;
    data.set_reading(model.reading);
    data.set_windows_own_label(QString::fromStdString(model.windows_own_label));
    data.set_windows_own_offered(model.windows_own_offered);
    data.entries().rewrite(model.entries);
    data.set_show_windows_own(model.show_windows_own);
    data.set_notice(QString::fromStdString(model.notice));
    data.set_count_text(QString::fromStdString(model.count_text));
}

void enter_startup_page(StartupAccess view) {
    // For example, a list read at 100.0 s is not read again at 104.9 s, but is read again at 105.0
    // s; one never read is always read.
    const std::optional<double> read_at = view.startup.read_at;
    // A read already running started after the last change, or has another read queued behind it.
    if (!view.startup.loading && (!read_at || monotonic_seconds() - *read_at >= startup_list_max_age))
        spawn_startup_loader(view);
    refresh_startup_page(view);
}

void startup_entry_switched(StartupAccess view, const std::string& id, bool on) {
    static const CardLibrary no_cards;
    const StartupToggle toggle = startup_entry_toggled(view.startup, id, on, view.cards ? *view.cards : no_cards,
                                                       view.startup_keys.test, view.elevated);
    // Ignore skips even the refresh; Switch starts the change when the item is still listed; any
    // other answer only refreshes the page.
    if (toggle == StartupToggle::Ignore) return;
    if (toggle == StartupToggle::Switch)
        if (const StartupItem* item = find_item(view.startup, id)) switch_startup_entry(view, StartupItem(*item), on);
    refresh_startup_page(view);
}

void startup_entry_answered(StartupAccess view, const std::string& id, bool yes) {
    const StartupToggle answer = startup_entry_confirmed(view.startup, id, yes);
    if (answer == StartupToggle::Ignore) return;
    if (answer == StartupToggle::Switch)
        if (const StartupItem* item = find_item(view.startup, id)) switch_startup_entry(view, StartupItem(*item), false);
    refresh_startup_page(view);
}

void show_windows_own_startup(StartupAccess view, bool shown) {
    view.startup.show_windows_own = shown;
    refresh_startup_page(view);
}

StartupKeys startup_keys_for(const std::optional<std::string>& startup_root) {
    // Test mode reads and changes keys under the given root, not the system's own.
    return startup_root ? startup_key_paths(*startup_root) : startup_run_keys();
}

void connect_startup_page(UiThread& ui, StartupPageData& page) {
    UiThread* thread = &ui;
    // The keys are set when the page is connected, before any of its callbacks can run.
    ui.with_view([](StartupAccess view) { view.startup_keys = startup_keys_for(view.start.startup_root); });
    // A callback that finds the View busy is dropped; the refresh then puts back what holds
    // (the Windows'-own switch has already moved itself).
    const auto act = [thread](std::function<void(View&)> f) {
        if (!thread->with_view(f)) thread->post_to_ui(refresh_startup_page);
    };
    QObject::connect(&page, &StartupPageData::switch_entry, &page, [act](const QString& id, bool on) {
        // The id is converted to a std::string when the callback is made, so the lambda does not
        // depend on the QString's lifetime.
        act([id = id.toStdString(), on](View& view) { startup_entry_switched(view, id, on); });
    });
    QObject::connect(&page, &StartupPageData::switch_entry_confirmed, &page, [act](const QString& id, bool yes) {
        act([id = id.toStdString(), yes](View& view) { startup_entry_answered(view, id, yes); });
    });
    QObject::connect(&page, &StartupPageData::show_windows_own_changed, &page,
                     [act](bool shown) { act([shown](View& view) { show_windows_own_startup(view, shown); }); });
}
