#pragma once
// Listing what starts by itself: Run and RunOnce values, the two startup folders, scheduled
// tasks that run at sign-in or start-up, and automatic services; each entry's display name and
// the groups that the page, the report and the console show. Listing only reads.

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "startup/startup_items.h"
#include "startup/startup_system.h"

// What the report and --startup-list say where startup_lists_present() is false (Linux).
constexpr const char* no_startup_lists_text = "This system has no startup list that Varnoke reads.";

// Every entry, in this order: the user's Run and RunOnce values, the machine's Run, 32-bit Run
// and RunOnce values, the user's and everyone's startup folder, tasks, automatic services and
// then the extra services (those that earlier switches changed, listed even when they no longer
// start automatically). Each distinct program file's version strings are read once.
std::vector<StartupItem> list_startup_items(const StartupKeys& keys, const std::vector<std::string>& extra_services,
                                            const StartupSystem& system = {});

// The text of a Run value's REG_SZ or REG_EXPAND_SZ data: little-endian UTF-16 up to its first
// NUL (an odd last byte is dropped, an unpaired surrogate becomes U+FFFD).
std::string registry_string_data(std::span<const uint8_t> data);

// The program file that a command line runs (unchecked), or none for a blank command. Text
// with "%" is expanded first; a failed expansion keeps the text as it is.
using ExpandFunction = std::function<std::optional<std::string>(const std::string&)>;
std::optional<std::string> command_line_file(std::string_view command, const ExpandFunction& expand = expand_environment);

// The name an entry is shown and sorted under: without a trailing ".lnk", a folder part, or a
// trailing user security identifier ("Update - S-1-5-21-…" gives "Update").
std::string startup_display_name(std::string_view name);

// The page's three groups, each sorted by the lower-cased display name (equal names keep their
// order). Pointers into the given list.
struct StartupGroups {
    std::vector<const StartupItem*> programs;
    std::vector<const StartupItem*> services;
    std::vector<const StartupItem*> windows_own;
};
StartupGroups group_startup_items(const std::vector<StartupItem>& items);
