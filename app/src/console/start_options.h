#pragma once
// The options that the window road reads from the command line, each into the field named
// after it. A word that is not an option is ignored, a valued option without a value is
// absent, and a value that does not parse leaves the field's default.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "actions/log.h"
#include "base/ui_rows.h"

struct StartOptions {
    bool started_at_sign_in = false;  // --startup: started by the start-with-Windows entry
    std::optional<std::string> data_dir;
    bool asked_admin = false;  // this copy was started by the elevation request
    bool no_admin = false;
    std::optional<std::string> update_feed;  // absent: the maker's release feed
    std::optional<std::string> update_root;
    uint8_t theme = 2;  // 0 light, 1 dark, 2 leave the colour scheme as it is
    std::vector<std::string> expand;
    std::optional<std::string> select;
    std::optional<uint32_t> select_pid;
    std::optional<ActionKind> strip;
    bool again = false;
    bool confirm = false;
    std::optional<std::string> history_app;
    std::optional<double> scrub;  // 0..1
    std::optional<std::string> nerd_tab;
    std::optional<std::string> nerd_filter;
    std::optional<std::string> point_window;
    bool notices = false;
    std::optional<std::string> search;
    // --page and --tab: the page shown first (none: the Monitor page) and, on the System info
    // page, its part.
    std::optional<PageId> page;
    std::optional<uint8_t> part;
    std::optional<uint8_t> metric;  // 0 processor, 1 memory, 2 disk, 3 GPU, 4 network
    std::optional<uint8_t> sort;    // 1 processor, 2 memory, 3 disk, 4 GPU
    uint8_t history_range = 0;      // 1 day, 2 week, 3 month
    uint8_t traffic_tab = 0;        // 1 network, 2 month
    std::optional<std::string> traffic_app;
    std::string autostart_key = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
    std::optional<std::string> explorer_root;
    std::optional<std::string> taskmgr_root;
    bool no_tray = false;
    std::optional<std::string> startup_root;
    bool show_hidden = false;
    std::optional<std::string> pick_window;
    std::optional<std::string> locked;
    uint8_t report_span = 0;  // 1: 120 minutes, 2: 1440 minutes
    std::optional<std::string> report_to;
    bool accent_default = false;
    std::optional<std::string> speedtest_host;
    bool nerd = false;
    bool traffic_demo = false;
};

StartOptions read_start_options(const std::vector<std::string>& args);

// Whether the launch asks Windows for administrator rights before anything else: not at sign-in,
// not with --no-admin, and not in the copy that the request itself started.
bool asks_for_admin(const StartOptions& options);

// The System info part a name gives (0 Summary .. 8 Windows), or 255 for none.
uint8_t parse_part_name(std::string_view text);

// The first page and part from the --page value (a page name) and the --tab value: a Monitor
// tab ("now", "history", "traffic", "disk", "processes") or a System info part.
struct FirstPage {
    std::optional<PageId> page;
    std::optional<uint8_t> part;
    bool operator==(const FirstPage&) const = default;
};
FirstPage first_page(const std::optional<std::string>& page, const std::optional<std::string>& tab);
