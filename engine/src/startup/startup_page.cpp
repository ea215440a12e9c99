/*
 * Builds the startup page's rows from a StartupPageState and runs its small state machine for
 * reading the list and switching entries. startup_read_requested and startup_read_finished bracket
 * a read; a request that arrives during a read causes that read's result to be dropped. A toggle
 * passes through startup_entry_toggled (ignore, refuse, ask or switch) and, if it asked, through
 * startup_entry_confirmed. startup_switch_begin then marks the id as switching, and
 * startup_switch_finished clears the mark, updates the item, sets a notice and appends to the
 * action log.
 */
#include "startup/startup_page.h"

#include <algorithm>
#include <cctype>

#include <fmt/format.h>

#include "base/numbers.h"
#include "base/sizes.h"
#include "base/unicode.h"
#include "base/wide.h"
#include "startup/startup_list.h"
#include "sys/clock.h"

namespace {

// add_group recognises these notes by exact text, to shorten or hide them in the location line.
constexpr std::string_view admin_only_note = "Only administrators can change this one.";
constexpr std::string_view test_only_note =
    "Shown only. Varnoke is in test mode and changes nothing outside its test key.";
constexpr std::string_view question = "Varnoke's advice is to leave it on. Turn it off anyway?";

bool is_switching(const StartupPageState& state, const std::string& id) {
    // An id in switching disables its switch, and further toggles of it are ignored.
    return std::find(state.switching.begin(), state.switching.end(), id) != state.switching.end();
}

const StartupItem* find_item(const StartupPageState& state, const std::string& id) {
    for (const StartupItem& item : state.items) {
        // The pointer is into state.items and is valid until items is replaced.
        if (item.id == id) return &item;
    }
    return nullptr;
}

// The first letter or digit, upper-cased; "?" when there is none.
std::string initial_of(std::string_view name) {
    size_t pos = 0;
    while (pos < name.size()) {
        const char32_t cp = next_code_point(name, pos);
        // ASCII code points go through std::isalnum and others through the Unicode tables; every
        // code point of the upper-case form is appended. "  -7up" gives "7".
        if (cp < 0x80 ? (std::isalnum(static_cast<int>(cp)) != 0) : (is_alphabetic(cp) || is_numeric(cp))) {
            std::string out;
            for (char32_t upper : unicode_upper_char(cp)) append_utf8(out, upper);
            return out;
        }
    }
    return "?";
}

std::string entry_maker(const StartupItem& item, const CardLibrary& cards, const std::string& display_name) {
    if (item.file) {
        const size_t slash = item.file->find_last_of("\\/");
        // A card found by the file's bare name wins over the description.
        const Card* card = find_card(cards, slash == std::string::npos ? *item.file : item.file->substr(slash + 1));
        if (card) return card->what;
    }
    if (!item.description) return {};
    // A description that already contains the display name, compared case-insensitively, adds
    // nothing: the name "Notes" with the description "Notes app" shows none.
    if (unicode_lower(*item.description).find(unicode_lower(display_name)) != std::string::npos) return {};
    return *item.description;
}

void add_group(std::vector<StartupRow>& rows, const StartupPageState& state,
               const RunningMemory& running, const CardLibrary& cards, bool test_mode, bool admin,
               std::string_view header, const std::vector<const StartupItem*>& group) {
    // Empty groups add no heading row.
    if (group.empty()) return;
    StartupRow heading;
    // The heading keeps the default kind; the header's {} gets the group size, as in "Part of
    // Windows (4)".
    heading.name = fmt::format(fmt::runtime(header), group.size());
    rows.push_back(std::move(heading));
    for (const StartupItem* item : group) {
        const std::string note = startup_entry_note(*item, test_mode, admin);
        StartupRow row;
        // Kinds used here: 1 for an entry, 2 for the confirmation question below it, 3 for a
        // notice below it.
        row.kind = 1;
        row.id = item->id;
        row.name = startup_display_name(item->name);
        row.initial = initial_of(row.name);
        row.location = startup_kind_caption(*item);
        if (item->company && !trim_white_space(*item->company).empty() &&
            item->company->find("TODO") == std::string::npos) {
            row.location += " \xC2\xB7 " + *item->company;
        }
        // Windows' own entries get no note in the location. The admin note is shortened, the
        // test-mode note is left out, and any other note is appended whole.
        if (!item->windows_own && !note.empty()) {
            if (note == admin_only_note) {
                row.location += " \xC2\xB7 Needs administrator rights";
            } else if (note != test_only_note) {
                row.location += " \xC2\xB7 " + note;
            }
        }
        row.maker = entry_maker(*item, cards, row.name);
        if (item->file) {
            // Both sides are lower-cased paths. A path found with unknown memory still shows as
            // running.
            const auto found = running.find(unicode_lower(*item->file));
            if (found != running.end())
                row.running = found->second ? "Running now, " + format_bytes(*found->second) : "Running now, memory not known";
        }
        // The switch is usable only when no note blocks it and no switch of this entry is in
        // progress.
        row.switchable = note.empty() && !is_switching(state, item->id);
        row.on = item->on;
        rows.push_back(std::move(row));

        // The question and the notice both go straight after their entry, and both can appear.
        if (state.pending_confirm == item->id) {
            StartupRow ask;
            ask.kind = 2;
            ask.id = item->id;
            ask.maker = question;
            rows.push_back(std::move(ask));
        }
        if (state.notice && state.notice->id == item->id) {
            StartupRow told;
            told.kind = 3;
            told.id = item->id;
            told.name = state.notice->text;
            rows.push_back(std::move(told));
        }
    }
}

}  // namespace

RunningMemory startup_running_memory(const Snapshot& snapshot) {
    RunningMemory running;
    for (const AppGroup& app : snapshot.apps) {
        for (const ProcessInfo& process : app.members) {
            // Processes with no known image path are skipped.
            if (!process.facts || !process.facts->image_path) continue;
            // operator[] creates an entry for each path seen, so a process without a memory figure
            // still marks its file as running. The figures of processes sharing an image are
            // summed, saturating instead of wrapping.
            std::optional<uint64_t>& bytes = running[unicode_lower(*process.facts->image_path)];
            if (const std::optional<uint64_t> shown = shown_memory(process))
                bytes = saturating_add(bytes.value_or(0), *shown);
        }
    }
    return running;
}

std::string startup_entry_note(const StartupItem& item, bool test_mode, bool admin) {
    // The first check that applies wins: Windows' own; the program's own RunUser value outside
    // test mode; RunOnce kinds; test mode for anything but RunUser; machine-wide kinds without
    // admin rights. An empty note means the entry may be switched.
    if (item.windows_own) return "Part of Windows. Varnoke leaves it alone.";
    if (item.kind == StartupKind::RunUser && !test_mode && ascii_iequals(item.name, "Varnoke")) {
        return "This is Varnoke. Turn it on or off with Start with Windows in Settings or on the History page.";
    }
    if (item.kind == StartupKind::RunOnceUser || item.kind == StartupKind::RunOnceMachine) {
        return "It runs once at the next sign-in, then Windows removes it.";
    }
    if (test_mode && item.kind != StartupKind::RunUser) return std::string(test_only_note);
    const bool machine = item.kind == StartupKind::RunMachine || item.kind == StartupKind::RunMachine32 ||
                         item.kind == StartupKind::FolderCommon || item.kind == StartupKind::Service;
    if (machine && !admin) return std::string(admin_only_note);
    return {};
}

std::string startup_kind_caption(const StartupItem& item) {
    switch (item.kind) {
        case StartupKind::RunUser: return "At sign-in, for you";
        case StartupKind::RunMachine:
        case StartupKind::RunMachine32: return "At sign-in, for everyone";
        case StartupKind::RunOnceUser:
        case StartupKind::RunOnceMachine: return "Once, at the next sign-in";
        case StartupKind::FolderUser: return "Startup folder, for you";
        case StartupKind::FolderCommon: return "Startup folder, for everyone";
        case StartupKind::Task: return item.at_boot ? "Scheduled task, when Windows starts" : "Scheduled task, at sign-in";
        case StartupKind::Service:
            return item.delayed ? "Service, starts shortly after Windows" : "Service, starts with Windows";
    }
    return {};
}

StartupPageModel startup_page_model(const StartupPageState& state, const RunningMemory& running,
                                    const CardLibrary& cards, bool test_mode, bool admin, bool lists_present) {
    // The groups point into state.items, which is not changed while the rows are built.
    const StartupGroups groups = group_startup_items(state.items);
    StartupPageModel model;
    add_group(model.entries, state, running, cards, test_mode, admin, "Starts when you sign in ({})", groups.programs);
    add_group(model.entries, state, running, cards, test_mode, admin, "Services that start with Windows ({})",
              groups.services);
    // Windows' own rows are built only when shown, but their count still feeds the label below.
    if (state.show_windows_own) {
        add_group(model.entries, state, running, cards, test_mode, admin, "Part of Windows ({})", groups.windows_own);
    }
    model.show_windows_own = state.show_windows_own;
    model.windows_own_offered = lists_present;
    model.reading = state.loading;
    // Test mode takes precedence over the rereading notice, which shows only when some items are
    // already listed.
    if (test_mode) {
        model.notice = "Test mode: only entries under the test key can change.";
    } else if (state.loading && !state.items.empty()) {
        model.notice = "Reading the list again.";
    } else {
        model.notice = "Off leaves it installed; the action log turns it back on.";
    }
    // Before the first kept read, no label or count text is set.
    if (!state.listed) return model;

    model.windows_own_label = fmt::format("Show Windows' own ({})", groups.windows_own.size());
    const auto on_count = [](const std::vector<const StartupItem*>& group) {
        return static_cast<size_t>(std::count_if(group.begin(), group.end(), [](const StartupItem* i) { return i->on; }));
    };
    // Only on entries among programs and services are counted. Three of them, with some Windows'
    // own present, give "3 programs start by themselves, besides Windows' own."
    const size_t on = on_count(groups.programs) + on_count(groups.services);
    // Set apart from Windows' own only where some were found.
    const char* besides = groups.windows_own.empty() ? "" : ", besides Windows' own";
    if (!lists_present) {
        model.count_text = "This system has no startup list that Varnoke reads.";
    } else if (on == 0) {
        model.count_text = "Nothing but Windows starts by itself.";
    } else if (on == 1) {
        model.count_text = fmt::format("1 program starts by itself{}.", besides);
    } else {
        model.count_text = fmt::format("{} programs start by themselves{}.", on, besides);
    }
    return model;
}

bool startup_read_requested(StartupPageState& state) {
    // A request during a read starts nothing and sets reread, so that read's result is dropped
    // when it finishes; loading stays true.
    if (state.loading) {
        state.reread = true;
        return false;
    }
    state.loading = true;
    return true;
}

bool startup_read_finished(StartupPageState& state, std::vector<StartupItem> items, double now) {
    // When reread was set, loading and reread are both cleared and false is returned, and items
    // and read_at stay as they were.
    const bool reread = state.reread;
    state.loading = false;
    state.reread = false;
    if (reread) return false;
    state.items = std::move(items);
    state.read_at = now;
    // listed becomes true on the first kept result and then stays true.
    state.listed = true;
    return true;
}

StartupToggle startup_entry_toggled(StartupPageState& state, const std::string& id, bool on, const CardLibrary& cards,
                                    bool test_mode, bool admin) {
    const StartupItem* item = find_item(state, id);
    // Unknown ids and entries already switching are ignored, leaving the notice untouched.
    if (!item || is_switching(state, id)) return StartupToggle::Ignore;
    // Any earlier notice is cleared first, so only the latest toggle's message shows.
    state.notice.reset();
    if (std::string note = startup_entry_note(*item, test_mode, admin); !note.empty()) {
        // A note refuses the toggle and is shown under the entry as a notice flagged true, like a
        // failed switch.
        state.notice = StartupNotice{id, std::move(note), true};
        return StartupToggle::Refused;
    }
    // Turning off an entry whose verdict is Never asks first; a second toggle-off while that
    // question is pending goes through. Turning on never asks.
    if (!on && startup_item_verdict(*item, cards) == EndVerdict::Never && state.pending_confirm != id) {
        state.pending_confirm = id;
        return StartupToggle::Ask;
    }
    state.pending_confirm.reset();
    return StartupToggle::Switch;
}

StartupToggle startup_entry_confirmed(StartupPageState& state, const std::string& id, bool yes) {
    // An answer for any id other than the pending one is ignored.
    if (state.pending_confirm != id) return StartupToggle::Ignore;
    state.pending_confirm.reset();
    // Yes switches only if the entry is still listed; no, or an entry gone after a reread, gives
    // Refresh.
    return yes && find_item(state, id) ? StartupToggle::Switch : StartupToggle::Refresh;
}

std::optional<StartupTarget> startup_switch_begin(StartupPageState& state, const StartupItem& item,
                                                  const StartupKeys& keys) {
    std::optional<StartupTarget> target = startup_item_target(item, keys);
    // Without a target, none is returned and no notice is set.
    if (!target) return std::nullopt;
    // A refused target never enters switching. An allowed one does, and startup_switch_finished
    // must later remove it.
    if (!is_under_test_key(keys, *target)) {
        state.notice = StartupNotice{item.id, "Test mode: Varnoke changes nothing outside its test key.", true};
        return std::nullopt;
    }
    state.switching.push_back(item.id);
    return target;
}

void startup_switch_finished(StartupPageState& state, ActionLog& log, const StartupItem& item,
                             const StartupTarget& target, bool on, const StartupSwitchResult& result, bool admin,
                             uint64_t now) {
    // The switching mark is cleared whatever the result, which re-enables the entry's switch.
    std::erase(state.switching, item.id);
    if (result.ok()) {
        // Only a successful switch changes on, and it changes every listed item with this id.
        for (StartupItem& listed : state.items) {
            if (listed.id == item.id) listed.on = on;
        }
    }
    LogEntry entry = startup_change_entry(item, target, on, result, admin);
    entry.when = now;
    // The notice shows the log entry's note, or "Done." when there is none, and is flagged only on
    // failure.
    state.notice = StartupNotice{item.id, entry.note.empty() ? "Done." : entry.note, !result.ok()};
    log_append(log, std::move(entry));
    state.read_at.reset();
}
