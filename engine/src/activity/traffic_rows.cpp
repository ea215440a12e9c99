/*
 * Builds the list rows of the Disk and network page from a TrafficPageInput, one tab at a time.
 * build_traffic_rows picks the tab. The disk and connections tabs make one entry per app line: its
 * own row of figures, followed only for the picked line by detail rows of files or remote places;
 * order_traffic_entries then puts the picked entry first and flattens the entries. Windows' count
 * tab makes one row per counted id, named by counted_app_name, and next_matching_file links such
 * ids to an app's paths. Chart scaling and the choice of addresses for a name look-up sit
 * alongside.
 */
#include "activity/traffic_rows.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "activity/connections.h"
#include "activity/file_activity.h"
#include "activity/trace_session.h"
#include "base/sizes.h"
#include "base/unicode.h"
#include "base/wide.h"
#include "base/wording.h"
#include "processes/row_order.h"

namespace {

// Caps on detail rows for the picked app's files and remote places. When a list is longer, a
// closing note tells how many were left out.
constexpr size_t shown_files = 40;
constexpr size_t shown_places = 30;
// The most rows Windows' count tab shows, with no note about the rest.
constexpr size_t shown_counted = 100;
// Compared with >= and negated, so a NaN rate also shows as idle.
constexpr double idle_rate = 512;  // bytes per second that still show as no activity
constexpr std::string_view files_watched = "which files an app reads and writes";

// Empty values used wherever an input pointer is null, so the tabs can read one reference either
// way.
const PidRates no_rates;
const ConnectionTable no_connections;
const HostNames no_names;
const std::vector<DriveDevice> no_drives;
const TraceCounts no_counts;

std::vector<uint32_t> member_pids(const AppGroup& line) {
    std::vector<uint32_t> pids;
    for (const ProcessInfo& m : line.members) pids.push_back(m.pid);
    return pids;
}

TrafficListRow note_row(std::string text) {
    TrafficListRow r;
    r.row.kind = static_cast<int32_t>(TrafficRowKind::Note);
    r.row.name = std::move(text);
    return r;
}

const char* reach_text(AddressReach reach) {
    switch (reach) {
        case AddressReach::ThisPc: return "This PC";
        case AddressReach::LocalNetwork: return "Your local network";
        default: return "The internet";
    }
}

bool is_picked(const AppGroup& line, const TrafficPageInput& input) {
    return input.picked_key && *input.picked_key == line.key;
}

// --- Disks tab ---

std::vector<TrafficListRow> file_rows(const AppGroup& line, const TrafficPageInput& input) {
    std::vector<TrafficListRow> rows;
    // A system without event tracing has said so in the page's note.
    if (input.trace_state == 3 || (input.trace_state == 1 && input.trace_error.kind == TraceErrorKind::Absent))
        return rows;
    // Not running here means state 0 or 1. An even state is shown as needing administrator rights;
    // an odd one carries the trace's own error.
    if (input.trace_state != 2) {
        const TraceError error = input.trace_state % 2 == 0 ? TraceError{TraceErrorKind::NeedsAdmin, 5}
                                                            : input.trace_error;
        rows.push_back(note_row(trace_error_text(error, files_watched)));
        return rows;
    }
    const std::vector<uint32_t> pids = member_pids(line);
    // Picks the line's processes out of the whole trace's file totals, with device paths turned
    // into drive paths by the drive map.
    const std::vector<FileActivity> files =
        group_file_activity((input.trace_totals ? *input.trace_totals : no_counts).files, pids,
                            input.drive_map ? *input.drive_map : no_drives);
    rows.push_back(note_row(files.empty()
                                ? fmt::format("Watching its files since {}. Nothing read or written yet.", input.watch_since)
                                : fmt::format("Watching its files since {}. What it read and wrote since then:",
                                              input.watch_since)));
    for (size_t i = 0; i < std::min(files.size(), shown_files); ++i) {
        const FileActivity& f = files[i];
        TrafficListRow r;
        r.row.kind = static_cast<int32_t>(TrafficRowKind::File);
        // An entry without a path gets a fixed label instead of a name and a folder.
        if (f.path.empty()) {
            r.row.name = "Files it opened before Varnoke started watching";
        } else {
            FilePathParts parts = split_file_path(f.path);
            r.row.name = std::move(parts.name);
            r.row.detail = std::move(parts.folder);
        }
        r.row.figure_a = size_text(f.read);
        r.row.figure_b = size_text(f.written);
        r.row.a_idle = f.read == 0;
        r.row.b_idle = f.written == 0;
        r.row.key = line.key;
        rows.push_back(std::move(r));
    }
    // 45 files show as 40 rows followed by And 5 more files.
    if (files.size() > shown_files) rows.push_back(note_row(fmt::format("And {} more files.", files.size() - shown_files)));
    return rows;
}

std::vector<TrafficListRow> disks_tab(const TrafficPageInput& input) {
    std::vector<const AppGroup*> lines;
    // Lines without processes are dropped before the sort.
    for (const AppGroup& line : input.snapshot->apps)
        if (!line.members.empty()) lines.push_back(&line);
    sort_lines_by_disk(lines);
    std::vector<TrafficEntry> entries;
    entries.reserve(lines.size());
    for (const AppGroup* line : lines) {
        TrafficEntry entry;
        entry.picked = is_picked(*line, input);
        TrafficListRow own = traffic_line_row(*line, entry.picked, input.icons);
        double writing = 0;
        for (const ProcessInfo& m : line->members) writing += m.write_bytes_per_sec;
        // The line's total I/O minus its members' writes, floored at 0, is counted as reading.
        const double reading = std::max(line->io_bytes_per_sec - writing, 0.0);
        own.row.figure_a = format_kb_mb(reading);
        own.row.figure_b = format_kb_mb(writing);
        own.row.a_idle = !(reading >= idle_rate);
        own.row.b_idle = !(writing >= idle_rate);
        entry.rows.push_back(std::move(own));
        // Only the picked line carries its file rows, inside the same entry, so they move
        // together.
        if (entry.picked) {
            std::vector<TrafficListRow> details = file_rows(*line, input);
            entry.rows.insert(entry.rows.end(), details.begin(), details.end());
        }
        entries.push_back(std::move(entry));
    }
    return order_traffic_entries(std::move(entries));
}

// --- Connections tab ---

std::optional<std::string> windows_count_note(const AppGroup& line, const TrafficPageInput& input) {
    if (!input.windows_count) return std::nullopt;
    // Lowercased, de-duplicated image paths of the members and of the line, the form
    // next_matching_file compares against.
    std::set<std::string> unique;
    for (const ProcessInfo& m : line.members)
        if (m.facts && m.facts->image_path) unique.insert(unicode_lower(*m.facts->image_path));
    if (line.facts && line.facts->image_path) unique.insert(unicode_lower(*line.facts->image_path));
    const std::vector<std::string> paths(unique.begin(), unique.end());
    const std::vector<AppNetUsage>& month = input.windows_count->this_month;
    std::vector<std::string_view> ids;
    ids.reserve(month.size());
    for (const AppNetUsage& entry : month) ids.push_back(entry.id);
    uint64_t down = 0;
    uint64_t up = 0;
    bool any = false;
    // Every matching 30-day entry is summed, not only the first: the scan resumes one past each
    // hit until none is left.
    for (size_t from = 0;;) {
        const std::optional<size_t> found =
            next_matching_file(ids, from, paths, input.drive_map ? *input.drive_map : no_drives);
        if (!found) break;
        any = true;
        down += month[*found].received;
        up += month[*found].sent;
        from = *found + 1;
    }
    // With no match at all there is no note, instead of a 0 total.
    if (!any) return std::nullopt;
    return fmt::format("Windows counted {} for it in the past 30 days.", format_size_pair(down, up));
}

std::vector<TrafficListRow> place_rows(const AppGroup& line, const TrafficPageInput& input) {
    const ConnectionTable& connections = input.connections ? *input.connections : no_connections;
    const HostNames& names = input.remote_names ? *input.remote_names : no_names;
    const std::vector<uint32_t> pids = member_pids(line);
    const ConnectionSummary summary = summarize_connections(connections, pids);
    const bool running = input.trace_state == 2;
    // Bytes per remote endpoint, summed over all the line's processes. It stays empty when the
    // trace isn't running, so no figure is shown then.
    std::map<SocketAddress, EndpointIo> traced;
    if (running && input.trace_totals) {
        for (const uint32_t pid : pids) {
            const auto found = input.trace_totals->network.find(pid);
            if (found == input.trace_totals->network.end()) continue;
            for (const auto& [endpoint, io] : found->second.endpoints) {
                traced[endpoint].sent += io.sent;
                traced[endpoint].received += io.received;
            }
        }
    }
    std::vector<TrafficListRow> rows;
    // The no-connections note comes first, and the listening and 30-day notes can still follow it.
    if (summary.peers.empty()) rows.push_back(note_row("It has no connections open."));
    for (size_t i = 0; i < std::min(summary.peers.size(), shown_places); ++i) {
        const PeerCount& place = summary.peers[i];
        TrafficListRow r;
        r.row.kind = static_cast<int32_t>(TrafficRowKind::Place);
        const std::string where = endpoint_text(place.addr);
        // A looked-up name becomes the row's name, with reach and address as detail; without one,
        // the address is the name.
        if (const auto named = names.find(place.addr.ip); named != names.end()) {
            r.row.name = named->second;
            r.row.detail = fmt::format("{}, {}", reach_text(place.reach), where);
        } else {
            r.row.name = where;
            r.row.detail = reach_text(place.reach);
        }
        const auto found = traced.find(place.addr);
        const EndpointIo io = found == traced.end() ? EndpointIo{} : found->second;
        if (running) {
            r.row.figure_a = size_text(io.received);
            r.row.figure_b = size_text(io.sent);
        }
        // When the trace isn't running, a row counts as idle even if traced bytes exist.
        r.row.a_idle = !running || io.received == 0;
        r.row.b_idle = !running || io.sent == 0;
        r.row.figure_c = fmt::format("{}", place.count);
        r.row.key = line.key;
        rows.push_back(std::move(r));
    }
    if (summary.peers.size() > shown_places)
        rows.push_back(note_row(fmt::format("And {} more places.", summary.peers.size() - shown_places)));
    if (summary.listening > 0) {
        // Singular only for exactly one: 1 gives on 1 port, 3 gives on 3 ports.
        const std::string ports = summary.listening == 1 ? "1 port" : fmt::format("{} ports", summary.listening);
        rows.push_back(note_row(fmt::format("It waits for others to connect to it on {}.", ports)));
    }
    if (running && !summary.peers.empty())
        rows.push_back(note_row("Down and up are what it received and sent since this page opened."));
    if (auto note = windows_count_note(line, input)) rows.push_back(note_row(std::move(*note)));
    return rows;
}

std::vector<TrafficListRow> connections_tab(const TrafficPageInput& input) {
    const ConnectionTable& connections = input.connections ? *input.connections : no_connections;
    const PidRates& rates = input.live_rates ? *input.live_rates : no_rates;
    // Connection counts per process. A line's count and rates are the sums over its members.
    const std::unordered_map<uint32_t, uint64_t> counts = pids_with_connections(connections);
    std::vector<ActivityRowFigures> listed;
    for (const AppGroup& line : input.snapshot->apps) {
        if (line.members.empty()) continue;
        ActivityRowFigures a{&line, 0, 0, 0};
        for (const ProcessInfo& m : line.members) {
            if (const auto c = counts.find(m.pid); c != counts.end()) a.count += c->second;
            if (const auto r = rates.find(m.pid); r != rates.end()) {
                a.first += r->second.first;
                a.second += r->second.second;
            }
        }
        // A line is listed only when it has an open connection or a nonzero rate.
        if (a.count > 0 || a.first + a.second > 0) listed.push_back(std::move(a));
    }
    std::stable_sort(listed.begin(), listed.end(), order_activity_rows);
    // A picked line that didn't make the list is added last with zero figures, so the pick and its
    // detail rows stay visible; order_traffic_entries then moves it to the top.
    if (input.picked_key && std::none_of(listed.begin(), listed.end(), [&](const ActivityRowFigures& a) {
            return a.line->key == *input.picked_key;
        })) {
        const auto& apps = input.snapshot->apps;
        const auto found = std::find_if(apps.begin(), apps.end(), [&](const AppGroup& l) { return l.key == *input.picked_key; });
        if (found != apps.end()) listed.push_back({&*found, 0, 0, 0});
    }
    const bool running = input.trace_state == 2;
    std::vector<TrafficEntry> entries;
    for (const ActivityRowFigures& a : listed) {
        TrafficEntry entry;
        entry.picked = is_picked(*a.line, input);
        TrafficListRow own = traffic_line_row(*a.line, entry.picked, input.icons);
        // Rates show only while the trace runs, but the connection count always shows.
        if (running) {
            own.row.figure_a = format_kb_mb(a.first);
            own.row.figure_b = format_kb_mb(a.second);
            own.row.a_idle = !(a.first >= idle_rate);
            own.row.b_idle = !(a.second >= idle_rate);
        }
        own.row.figure_c = fmt::format("{}", a.count);
        own.row.c_idle = a.count == 0;
        entry.rows.push_back(std::move(own));
        if (entry.picked) {
            std::vector<TrafficListRow> details = place_rows(*a.line, input);
            entry.rows.insert(entry.rows.end(), details.begin(), details.end());
        }
        entries.push_back(std::move(entry));
    }
    return order_traffic_entries(std::move(entries));
}

// --- Windows' count tab ---

uint64_t total_of(const std::vector<AppNetUsage>& list, std::string_view id) {
    // The first entry whose id equals id, ignoring ASCII case, as down plus up; 0 when the list
    // has no such entry.
    const auto found =
        std::find_if(list.begin(), list.end(), [&](const AppNetUsage& u) { return ascii_iequals(u.id, id); });
    return found == list.end() ? 0 : found->received + found->sent;
}

std::vector<TrafficListRow> windows_count_tab(const TrafficPageInput& input) {
    std::vector<TrafficListRow> rows;
    if (!input.windows_count) return rows;
    static const CardLibrary no_cards;
    const CardLibrary& cards = input.cards ? *input.cards : no_cards;
    const WindowsTrafficCount& count = *input.windows_count;
    // At most shown_counted rows, taken in the month list's order.
    const size_t n = std::min(count.this_month.size(), shown_counted);
    std::vector<std::string> names;
    // All names are worked out first, so that each row can count how many rows share its name.
    for (size_t i = 0; i < n; ++i) names.push_back(counted_app_name(count.this_month[i].id, cards));
    for (size_t i = 0; i < n; ++i) {
        const AppNetUsage& entry = count.this_month[i];
        const auto repeats = std::count_if(names.begin(), names.end(),
                                           [&](const std::string& other) { return ascii_iequals(other, names[i]); });
        const uint64_t today = total_of(count.today, entry.id);
        const uint64_t week = total_of(count.this_week, entry.id);
        const uint64_t month = entry.received + entry.sent;
        TrafficListRow r;
        r.row.kind = static_cast<int32_t>(TrafficRowKind::CountedApp);
        // Only an id in device form is a file path. It is turned into a drive path for the icon
        // and, when another row has the same name, into a folder that tells them apart.
        if (unicode_lower(entry.id).starts_with("\\device\\")) {
            const std::string path = device_path_to_dos(entry.id, input.drive_map ? *input.drive_map : no_drives);
            r.row.icon = traffic_icon(path, input.icons);
            r.row.has_icon = !r.row.icon.empty();
            if (repeats > 1) r.row.detail = split_file_path(path).folder;
        }
        r.row.figure_a = format_bytes(today);
        r.row.figure_b = format_bytes(week);
        r.row.figure_c = format_bytes(month);
        r.row.a_idle = today == 0;
        r.row.b_idle = week == 0;
        r.row.c_idle = month == 0;
        // The key is the raw id, so rows with equal names still have distinct keys.
        r.row.key = entry.id;
        r.row.name = names[i];
        r.row.initial = name_initial(names[i]);
        r.search_key = fold_for_search(names[i]);
        rows.push_back(std::move(r));
    }
    return rows;
}

// Characters of a text, each with its case properties.
std::u32string code_points(std::string_view text) {
    std::u32string out;
    for (size_t pos = 0; pos < text.size();) out.push_back(next_code_point(text, pos));
    return out;
}

void replace_every(std::string& text, std::string_view from, std::string_view to) {
    // The search resumes after the inserted text, so a replacement that contains the searched text
    // isn't matched again. Replacing "A B" with "AB" in "A B A B" gives "AB AB".
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

}  // namespace

std::string traffic_icon(const std::optional<std::string>& program_path, const IconLookup& icons) {
    // The lowercased path is both the query to icons and the image's address. An empty string
    // means no icon.
    if (!program_path || !icons) return {};
    const std::string lower = unicode_lower(*program_path);
    return icons(lower) ? "image://icons/" + lower : std::string();
}

TrafficListRow traffic_line_row(const AppGroup& line, bool picked, const IconLookup& icons) {
    TrafficListRow r;
    // Shows the subtitle when the line has one, else its name; the search key and the initial
    // follow the shown text.
    r.row.name = line.subtitle ? *line.subtitle : line.name;
    r.search_key = fold_for_search(r.row.name);
    r.row.key = line.key;
    r.row.icon = traffic_icon(line.image_path, icons);
    r.row.has_icon = !r.row.icon.empty();
    r.row.initial = name_initial(r.row.name);
    r.row.kind = static_cast<int32_t>(TrafficRowKind::Line);
    r.row.picked = picked;
    return r;
}

std::vector<TrafficListRow> order_traffic_entries(std::vector<TrafficEntry> entries) {
    // Picked entries move to the front in their own order, and the rest keep theirs.
    std::stable_partition(entries.begin(), entries.end(), [](const TrafficEntry& e) { return e.picked; });
    size_t total = 0;
    for (const TrafficEntry& e : entries) total += e.rows.size();
    std::vector<TrafficListRow> rows;
    rows.reserve(total);
    for (TrafficEntry& e : entries) std::move(e.rows.begin(), e.rows.end(), std::back_inserter(rows));
    return rows;
}

std::vector<TrafficListRow> build_traffic_rows(const TrafficPageInput& input) {
    // Windows' count tab needs no snapshot; the other two give no rows without one. Any tab value
    // other than 1 or 2 builds the disk tab.
    if (input.tab == 2) return windows_count_tab(input);
    if (!input.snapshot) return {};
    return input.tab == 1 ? connections_tab(input) : disks_tab(input);
}

std::vector<float> chart_levels(std::span<const double> history, double floor) {
    // The scale is the largest non-NaN value, but at least floor and at least 1. With floor
    // 1048576 and history [524288, 2097152], the scale is 2097152 and the levels are 0.25 and 1.0.
    // NaN values become 0.
    double scale = std::max(floor, 1.0);
    for (const double v : history)
        if (!std::isnan(v)) scale = std::max(scale, v);
    std::vector<float> levels;
    levels.reserve(history.size());
    for (const double v : history) {
        const double level = std::isnan(v) ? 0 : std::clamp(v / scale, 0.0, 1.0);
        levels.push_back(static_cast<float>(level));
    }
    return levels;
}

// Puts a space before an uppercase letter that follows a lowercase one, or that follows an
// uppercase one and comes before a lowercase one: PhotoViewer gives Photo Viewer, and XMLParser
// gives XML Parser.
std::string split_words(std::string_view text) {
    const std::u32string cps = code_points(text);
    std::string out;
    for (size_t i = 0; i < cps.size(); ++i) {
        const char32_t c = cps[i];
        if (i > 0 && is_uppercase_letter(c)) {
            const char32_t p = cps[i - 1];
            const bool next_lower = i + 1 < cps.size() && is_lowercase_letter(cps[i + 1]);
            if (is_lowercase_letter(p) || (is_uppercase_letter(p) && next_lower)) out += ' ';
        }
        append_utf8(out, c);
    }
    return out;
}

// Names an id from Windows' count. Blank ids, system ids, paths and package names are each handled
// in turn, in that order.
std::string counted_app_name(std::string_view id, const CardLibrary& cards) {
    static constexpr std::pair<std::string_view, std::string_view> brands[] = {
        {"Whats App", "WhatsApp"},     {"One Drive", "OneDrive"},   {"One Note", "OneNote"},
        {"Power Shell", "PowerShell"}, {"Power Toys", "PowerToys"}, {"You Tube", "YouTube"},
        {"Git Hub", "GitHub"},         {"Linked In", "LinkedIn"},   {"Tik Tok", "TikTok"},
        {"i Cloud", "iCloud"},         {"i Tunes", "iTunes"},       {"Play Station", "PlayStation"},
        {"Direct X", "DirectX"},
    };
    const std::string_view t = trim_white_space(id);
    if (t.empty()) return "Not attributed to an app";
    if (ascii_iequals(t, "system")) return "Windows";
    if (ascii_iequals(t, "system\\smb")) return "File sharing";
    // substr(7) drops the seven characters of the system prefix and its backslash, and the rest
    // goes in parentheses.
    if (ascii_istarts_with(t, "system\\")) return fmt::format("Windows ({})", t.substr(7));
    // A path is named by its last part: the card for that file name if there is one, else the file
    // name without a .exe or .EXE ending. Other casings of the ending are kept.
    if (const size_t slash = t.rfind('\\'); slash != std::string_view::npos) {
        const std::string_view file = t.substr(slash + 1);
        if (const Card* card = find_card(cards, file)) return card->name;
        if (file.size() >= 4 && (file.ends_with(".exe") || file.ends_with(".EXE")))
            return std::string(file.substr(0, file.size() - 4));
        return std::string(file);
    }
    // Anything else is read as a package name: the part before the first underscore, after its
    // last dot, split into words with the table's spellings restored. Example.PhotoViewer_abc
    // gives Photo Viewer.
    std::string_view family = t.substr(0, t.find('_'));
    if (const size_t dot = family.rfind('.'); dot != std::string_view::npos) family.remove_prefix(dot + 1);
    std::string name = split_words(family);
    for (const auto& [from, to] : brands) replace_every(name, from, to);
    // A name that comes out empty falls back to the trimmed id.
    return name.empty() ? std::string(t) : name;
}

std::vector<IpAddress> addresses_to_look_up(const ConnectionTable& connections, std::span<const uint32_t> pids,
                                            const HostNames& remote_names) {
    std::vector<IpAddress> addresses;
    for (const PeerCount& place : summarize_connections(connections, pids).peers) {
        // At most 20 addresses per look-up, taken in the summary's peer order.
        if (addresses.size() >= 20) break;
        const IpAddress& ip = place.addr.ip;
        // Both the summary's reach and the address's own reach must be Internet, so local and
        // this-PC addresses are never returned.
        if (place.reach != AddressReach::Internet || address_reach(ip) != AddressReach::Internet) continue;
        // Addresses that are already named and repeats, such as two ports on one host, are
        // skipped.
        if (remote_names.contains(ip) || std::find(addresses.begin(), addresses.end(), ip) != addresses.end()) continue;
        addresses.push_back(ip);
    }
    return addresses;
}

bool selected_app_needs_lookup(const Snapshot* snapshot, const std::optional<std::string>& picked_key,
                               const ConnectionTable& connections, const HostNames& remote_names) {
    if (!snapshot || !picked_key) return false;
    const auto found = std::find_if(snapshot->apps.begin(), snapshot->apps.end(),
                                    [&](const AppGroup& line) { return line.key == *picked_key; });
    if (found == snapshot->apps.end()) return false;
    // True when the picked line has at least one unnamed Internet address; false without a
    // snapshot, a pick or the line.
    return !addresses_to_look_up(connections, member_pids(*found), remote_names).empty();
}

std::optional<size_t> next_matching_file(std::span<const std::string_view> texts, size_t from,
                                         std::span<const std::string> lower_paths, const std::vector<DriveDevice>& drives) {
    // Finds the first index at or after from whose text matches one of the lowercase paths, or
    // none when no text matches.
    const auto matches = [&](std::string_view text) {
        // A text with a backslash is a path: it is converted from device to drive form, lowercased
        // and compared whole.
        if (text.find('\\') != std::string_view::npos) {
            const std::string path = unicode_lower(device_path_to_dos(text, drives));
            return std::find(lower_paths.begin(), lower_paths.end(), path) != lower_paths.end();
        }
        // A package family name: its name and publisher part both appear around a folder's "_".
        const std::string lower = unicode_lower(text);
        const size_t cut = lower.find('_');
        // Both sides of the underscore must be non-empty.
        if (cut == std::string::npos || cut == 0 || cut + 1 == lower.size()) return false;
        // example.app_abc gives \example.app_ and _abc\, which both appear in
        // c:\apps\example.app_1.0_x64__abc\run.exe, so that path matches.
        const std::string head = "\\" + lower.substr(0, cut) + "_";
        const std::string tail = "_" + lower.substr(cut + 1) + "\\";
        return std::any_of(lower_paths.begin(), lower_paths.end(), [&](const std::string& p) {
            return p.find(head) != std::string::npos && p.find(tail) != std::string::npos;
        });
    };
    for (size_t i = from; i < texts.size(); ++i)
        if (matches(texts[i])) return i;
    return std::nullopt;
}
