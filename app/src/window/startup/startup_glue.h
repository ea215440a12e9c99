#pragma once
// The Startup page in the window: its two workers ("startup" reads the list and the programs'
// icons, "startup-change" switches one entry), their continuations, the page's refresh and its
// three callbacks. Runs on the UI thread over its part of the View; plain C++, no Qt in this header.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "actions/log.h"
#include "base/ui_rows.h"
#include "processes/snapshot.h"
#include "startup/startup_items.h"
#include "startup/startup_page.h"
#include "startup/startup_switch.h"
#include "startup/startup_system.h"
#include "sys/icons.h"

class StartupPageData;
class UiGlobalsParent;
class UiThread;
struct CardLibrary;
struct ShellCalls;
struct StartOptions;
struct View;
struct WorkerGate;

// What the Startup page's workers and its undo call; tests put fakes in their place.
struct StartupOps {
    std::function<std::vector<StartupItem>(const StartupKeys&, const std::vector<std::string>& extra_services)> list;
    std::function<StartupSwitchResult(const StartupTarget&, bool on, uint64_t stamp)> change;
    std::function<std::optional<IconImage>(const std::string& path, uint32_t size)> icon;
    StartupSystem system;  // what putting a change back writes through
    bool lists_present = true;  // the system has the lists (startup_lists_present)
};
// The real ones: Windows' registry, Task Scheduler and service manager.
StartupOps system_startup_ops();

// What the Startup page reaches of the app state: the View's own fields, by the same names. The
// shell makes one from its View wherever a View is handed to the page's functions.
struct StartupAccess {
    StartupAccess(View& view);
    const UiGlobalsParent* globals;       // null in tests without a window
    StartupPageData* startup_page_data;  // the page's globals, set with `globals`
    const StartOptions& start;
    const PageId& current_page;
    const bool& closing;
    const bool& elevated;
    const uint32_t& icon_size;
    const std::optional<Snapshot>& latest;
    const std::shared_ptr<const CardLibrary>& cards;
    const std::shared_ptr<WorkerGate>& workers;
    std::map<std::string, std::string>& program_icons;
    ActionLog& action_log;
    StartupPageState& startup;
    StartupKeys& startup_keys;
    const StartupOps& startup_ops;
    const ShellCalls& shell;
};

// A program icon the loader extracted, under its lower-cased path.
struct StartupIcon {
    std::string key;
    IconImage image;
};

// The loader's body: the list, then the icon of each distinct program file whose lower-cased
// path is not among `known` (each extracted once, at icon_size pixels).
struct StartupLoad {
    std::vector<StartupItem> items;
    std::vector<StartupIcon> icons;
};
StartupLoad load_startup_items(const StartupOps& ops, const StartupKeys& keys,
                               const std::vector<std::string>& extra_services, const std::vector<std::string>& known,
                               uint32_t icon_size);

// Starts a read on thread "startup", or marks that another read is wanted when one runs.
void spawn_startup_loader(StartupAccess view);
// The read's continuation: keeps the list (or drops it and reads again when another read was
// asked for), keeps the icons, and refreshes the page while it is current.
void show_startup_items(StartupAccess view, StartupLoad load);
// A switch's continuation: the list and the log entry, the entry's notice, a new read, and the
// Startup and Action log pages. With the window gone only the log entry is written.
void show_startup_switch(StartupAccess view, const StartupItem& item, const StartupTarget& target, bool on,
                         const StartupSwitchResult& result);

// Writes the page model into StartupPageData (only changed rows are announced).
void refresh_startup_page(StartupAccess view);
// Entering the page: reads the list when it was never read or is 5 seconds old, then refreshes.
void enter_startup_page(StartupAccess view);

// The page's callbacks.
void startup_entry_switched(StartupAccess view, const std::string& id, bool on);
void startup_entry_answered(StartupAccess view, const std::string& id, bool yes);
void show_windows_own_startup(StartupAccess view, bool shown);

// The keys the page reads and changes: those under --startup-root (test mode), else the real ones.
StartupKeys startup_keys_for(const std::optional<std::string>& startup_root);

// Connects the three callbacks, each run at once or dropped when the View is busy; a dropped
// one posts a refresh that writes back what the app holds. Sets the View's keys.
void connect_startup_page(UiThread& ui, StartupPageData& page);
