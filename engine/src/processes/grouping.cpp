/*
 * Groups a snapshot of process samples into the lines of the app list. Each sample gets a Windows
 * role first: service hosts share one services line, Windows parts share one Windows line, and
 * every other process climbs its parent chain to a root and then settles on a lead whose program
 * key names its line. Grouper is built once over the samples; drafts() assigns every sample to a
 * keyed line in sample order, and line() turns each draft into an AppGroup with summed figures,
 * names and a kind. group_apps then sorts the lines by kind, sort text and key, and finally
 * appends file or folder names to lines whose names collide.
 */
#include "processes/grouping.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <unordered_map>

#include "base/sizes.h"
#include "base/unicode.h"
#include "processes/naming.h"
#include "processes/services.h"

namespace {

// Windows' own parts, compared ignoring ASCII case.
constexpr std::array<std::string_view, 18> system_process_names = {
    "system",     "registry",        "secure system", "memory compression", "memcompression", "smss.exe",
    "csrss.exe",  "wininit.exe",     "winlogon.exe",  "services.exe",       "lsass.exe",      "lsaiso.exe",
    "ngciso.exe", "fontdrvhost.exe", "dwm.exe",       "logonui.exe",        "sihost.exe",     "userinit.exe",
};

// A process tree is climbed at most this far.
constexpr int max_climbs = 64;

// The fixed keys of the two shared Windows lines; line() compares a draft's key with them to pick
// the built-in name, description and kind.
constexpr std::string_view windows_key = "::windows";
constexpr std::string_view services_key = "::services";

// An empty prefix stands for a system without a Windows folder, which holds nothing.
bool in_windows_folder(const std::optional<std::string_view>& path, std::string_view prefix) {
    // The comparison ignores ASCII case, and a process without a known path is never inside the
    // folder.
    return path && !prefix.empty() && ascii_istarts_with(*path, prefix);
}

// A line being built: its key, members (sample indices, in sample order) and lead.
struct LineDraft {
    std::string key;
    std::vector<size_t> members;
    size_t lead = 0;
    // Set when the key got a session suffix; line() then appends " (another user)" to the line's
    // name.
    bool other_session = false;
};

// Keeps references to the samples and cards, so it must not outlive them; index_ maps a pid to its
// sample index and roles_ holds each sample's role, both built once in the constructor.
class Grouper {
public:
    Grouper(const std::vector<ProcessSample>& samples, const CardLibrary& cards, std::string_view windows_dir)
        : samples_(samples), cards_(cards), prefix_(windows_dir.empty() ? std::string() : windows_prefix(windows_dir)) {
        index_.reserve(samples.size());
        roles_.reserve(samples.size());
        for (size_t i = 0; i < samples.size(); ++i) {
            index_.insert_or_assign(samples[i].pid, i);  // a repeated pid: the later sample wins
            // Without Windows, a process of a Windows part's name is a program like any other.
            roles_.push_back(prefix_.empty() ? WindowsRole::Other : windows_role(samples[i], prefix_));
        }
    }

    // One pass in sample order: the first sample to produce a key creates the line and fixes its
    // lead and session flag; later samples with that key only add themselves as members, so each
    // line has at least one member.
    std::vector<LineDraft> drafts(bool own_found, uint32_t own_session) const {
        std::vector<LineDraft> lines;
        std::unordered_map<std::string, size_t> by_key;
        // A lead's key is made once, however many processes it leads.
        std::vector<std::string> lead_keys(samples_.size());
        for (size_t i = 0; i < samples_.size(); ++i) {
            const ProcessSample& s = samples_[i];
            std::string key;
            size_t lead = i;
            bool other_session = false;
            if (roles_[i] == WindowsRole::ServiceHost) {
                key = services_key;
            } else if (roles_[i] == WindowsRole::Part) {
                key = windows_key;
            } else {
                lead = lead_of(i, root_of(i));
                std::string& lead_key = lead_keys[lead];
                // An empty string marks a lead whose key has not been built yet.
                if (lead_key.empty()) lead_key = program_key(samples_[lead]);
                key = lead_key;
                // Another signed-in user's processes get lines of their own; the services'
                // session 0 and our own session never split.
                if (own_found && s.session_id != own_session && s.session_id != 0) {
                    key += fmt::format("#session{}", s.session_id);
                    other_session = true;
                }
            }
            // try_emplace only inserts when the key is new, giving the next line index; either way
            // found points at the line to join.
            const auto [found, created] = by_key.try_emplace(key, lines.size());
            if (created) lines.push_back({std::move(key), {}, lead, other_session});
            lines[found->second].members.push_back(i);
        }
        return lines;
    }

    AppGroup line(const LineDraft& draft) const {
        AppGroup line;
        line.key = draft.key;
        line.members.reserve(draft.members.size());
        for (size_t i : draft.members) line.members.push_back(member(samples_[i]));
        sort_members(line.members);

        bool any_window = false;
        // Memory counts as known when at least one member's is; shown_memory then reports the
        // summed private bytes.
        line.memory_known = false;
        for (const ProcessInfo& m : line.members) {
            any_window = any_window || !m.window_titles.empty();
            line.cpu_share += m.cpu_share;
            line.private_bytes += m.private_bytes;
            line.memory_known = line.memory_known || m.memory_known;
            line.io_bytes_per_sec += m.io_bytes_per_sec;
        }
        line.gpu_share = gpu_share(draft.members);

        if (draft.key == windows_key) {
            line.name = "Windows";
            line.description = "The parts of Windows itself.";
            line.kind = AppKind::Windows;
        } else if (draft.key == services_key) {
            line.name = "Windows services";
            line.description = "Background jobs Windows runs for itself and for your apps.";
            line.kind = AppKind::Windows;
        } else {
            const ProcessSample& lead = samples_[draft.lead];
            line.name = program_display_name(lead, cards_);
            if (draft.other_session) line.name += " (another user)";
            line.description = program_description(lead, cards_);
            if (lead.image_path) line.image_path = std::string(*lead.image_path);
            line.start_time = lead.start_time;
            line.lead_pid = lead.pid;
            line.facts = share_process_facts(lead);
            // A windowed member makes the line an app; otherwise the lead's image inside the
            // Windows folder makes it Windows, else it is background. With no Windows folder the
            // middle case never applies.
            line.kind = any_window                                    ? AppKind::Apps
                        : in_windows_folder(lead.image_path, prefix_) ? AppKind::Windows
                                                                      : AppKind::Background;
        }

        // front() is safe because every draft is created with a member; the shared detail becomes
        // the description only when all members agree.
        const std::string& first_detail = line.members.front().detail;
        if (line.description.empty() && std::all_of(line.members.begin(), line.members.end(),
                                                    [&](const ProcessInfo& m) { return m.detail == first_detail; })) {
            line.description = first_detail;
        }
        // A one-process line shows that process's own label below the name when it differs, e.g. a
        // window title.
        if (line.members.size() == 1 && line.members.front().name != line.name) {
            line.subtitle = line.members.front().name;
        }
        return line;
    }

    // What the line's sort text is made from: a lone windowless member's own name, else the
    // line's name.
    static const std::string& sort_source(const AppGroup& line) {
        const bool any_window = std::any_of(line.members.begin(), line.members.end(),
                                            [](const ProcessInfo& m) { return !m.window_titles.empty(); });
        return line.subtitle && !any_window ? *line.subtitle : line.name;
    }

private:
    // A parent pid missing from the samples ends the climb.
    std::optional<size_t> parent_of(size_t i) const {
        const auto found = index_.find(samples_[i].parent_pid);
        return found == index_.end() ? std::nullopt : std::optional(found->second);
    }

    bool is_windows_explorer(const ProcessSample& s) const {
        return ascii_iequals(s.name, "explorer.exe") && (!s.image_path || in_windows_folder(s.image_path, prefix_));
    }

    // Whether the tree is climbed from a child to this parent: not a reused pid, and not
    // Windows, a service host or the Explorer, which start programs on the user's behalf.
    bool climbs_to(size_t child, size_t parent) const {
        // A parent that started after its child cannot be the real parent, so its pid was reused;
        // parent != child stops a process listed as its own parent.
        const ProcessSample& p = samples_[parent];
        return parent != child && p.start_time <= samples_[child].start_time && roles_[parent] == WindowsRole::Other &&
               !is_windows_explorer(p);
    }

    // Stops at the first parent that fails climbs_to, or after 64 climbs so a pid cycle cannot
    // loop forever.
    size_t root_of(size_t i) const {
        size_t at = i;
        for (int climbs = 0; climbs < max_climbs; ++climbs) {
            const auto parent = parent_of(at);
            if (!parent || !climbs_to(at, *parent)) break;
            at = *parent;
        }
        return at;
    }

    // The process that gives the line: the root, unless a windowed program on the way was
    // started from another folder than the root's, or from a game folder below it.
    size_t lead_of(size_t i, size_t root) const {
        // Walks the same chain from the process up to its root. Example: root
        // "C:\Games\Launcher\launcher.exe" and a windowed ancestor
        // "C:\Games\Launcher\bin\game.exe" share the root's folder, so the walk goes on; a
        // windowed "D:\Tools\app.exe" becomes the lead. An ancestor with the root's own path never
        // does.
        size_t at = i;
        for (int steps = 0; steps < max_climbs && at != root; ++steps) {
            const ProcessSample& s = samples_[at];
            const ProcessSample& r = samples_[root];
            if (!s.window_titles.empty() && s.image_path && r.image_path &&
                !ascii_iequals(*s.image_path, *r.image_path)) {
                const std::string_view path = *s.image_path;
                const std::string_view root_path = *r.image_path;
                const size_t separator = root_path.find_last_of("\\/");
                // The path must be longer than the root's folder and start with it, separator
                // included, to count as below the root.
                if (separator == std::string_view::npos || path.size() <= separator ||
                    !ascii_istarts_with(path, root_path.substr(0, separator + 1))) {
                    return at;
                }
                // Only backslash paths are recognised as game folders here.
                if (ascii_ifind(path, "\\steamapps\\") != std::string_view::npos) return at;
            }
            const auto parent = parent_of(at);
            if (!parent) return at;
            at = *parent;
        }
        return root;
    }

    std::string program_key(const ProcessSample& lead) const {
        // Every process that matches a card shares that card's key, whatever its path; otherwise
        // the lowercased image path, or the name when no path is known, is the key.
        if (const Card* card = find_card(cards_, lead.name)) return "card:" + unicode_lower(card->name);
        return unicode_lower(lead.image_path ? *lead.image_path : lead.name);
    }

    ProcessLabel member_label(const ProcessSample& s) const {
        const size_t windows = s.window_titles.size();
        if (windows == 1) return {s.window_titles.front(), "Open window."};
        if (windows > 1) return {s.window_titles.front(), fmt::format("{} open windows.", windows)};

        const bool host = is_service_host(s.name);
        // Service names label a service host always, and any other process only when no card
        // matches its name.
        if (!s.services.empty() && (host || !find_card(cards_, s.name))) {
            const std::vector<std::string> bases = service_base_names(s.services);
            if (!bases.empty()) {
                ProcessLabel label;
                if (bases.size() == 1) {
                    label.name = bases[0];
                } else if (bases.size() == 2) {
                    label.name = bases[0] + " and " + bases[1];
                } else {
                    // Example: four base names a, b, c, d give "a, b and 2 more".
                    label.name = fmt::format("{}, {} and {} more", bases[0], bases[1], bases.size() - 2);
                }
                label.detail = !host                    ? "Runs in the background as a service."
                               : s.services.size() == 1 ? "Windows service."
                                                        : "Windows services.";
                return label;
            }
        }
        // A label already stored in the sample is preferred over one built from the cards.
        return s.label ? *s.label : process_label(s, cards_);
    }

    ProcessInfo member(const ProcessSample& s) const {
        ProcessLabel label = member_label(s);
        ProcessInfo m;
        m.name = std::move(label.name);
        m.detail = std::move(label.detail);
        m.window_titles = s.window_titles;
        m.services = s.services;
        m.gpu_known = s.gpu_known;
        m.gpu_share = s.gpu_share;
        m.facts = share_process_facts(s);
        m.start_time = s.start_time;
        m.private_bytes = s.private_bytes;
        m.memory_known = s.memory_known;
        m.io_bytes_per_sec = s.io_bytes_per_sec;
        m.write_bytes_per_sec = s.write_bytes_per_sec;
        m.wait_chain = s.wait_chain;
        m.pid = s.pid;
        m.parent_pid = s.parent_pid;
        m.cpu_share = s.cpu_share;
        m.threads = s.threads;
        m.handles = s.handles;
        m.session_id = s.session_id;
        m.suspended = s.suspended;
        m.suspended_known = s.suspended_known;
        m.priority_class = s.priority_class;
        return m;
    }

    // Windowed members first, then by name in lower case, then by pid.
    static void sort_members(std::vector<ProcessInfo>& members) {
        if (members.size() < 2) return;
        // The keys are sorted, then the members moved once into their places.
        struct Key {
            bool window;
            std::string name;
            uint32_t pid;
            size_t at;
        };
        // Each key remembers its member's original index in at, so the members are moved only once
        // after sorting.
        std::vector<Key> keys;
        keys.reserve(members.size());
        for (size_t i = 0; i < members.size(); ++i)
            keys.push_back({!members[i].window_titles.empty(), unicode_lower(members[i].name), members[i].pid, i});
        std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
            if (a.window != b.window) return a.window;
            if (a.name != b.name) return a.name < b.name;
            return a.pid < b.pid;
        });
        std::vector<ProcessInfo> sorted;
        sorted.reserve(members.size());
        for (const Key& key : keys) sorted.push_back(std::move(members[key.at]));
        members = std::move(sorted);
    }

    // The busiest engine's share summed over the members (in sample order), at most 1;
    // none when no member's GPU use is known.
    std::optional<float> gpu_share(const std::vector<size_t>& members) const {
        if (std::none_of(members.begin(), members.end(), [&](size_t i) { return samples_[i].gpu_known; })) {
            return std::nullopt;
        }
        // Shares of the same engine from different members are added; the map keeps the engines in
        // ascending order.
        std::map<uint16_t, float> per_engine;
        for (size_t i : members) {
            for (const auto& [engine, share] : samples_[i].gpu_engines) per_engine[engine] += share;
        }
        float busiest = 0;
        for (const auto& [engine, sum] : per_engine) {
            // A NaN sum is skipped, so it can never become the busiest value.
            if (!std::isnan(sum) && sum > busiest) busiest = sum;
        }
        return std::min(busiest, 1.0f);
    }

    const std::vector<ProcessSample>& samples_;
    const CardLibrary& cards_;
    const std::string prefix_;
    std::unordered_map<uint32_t, size_t> index_;
    std::vector<WindowsRole> roles_;
};

// Lines that share a name get their program's file name, or its folder and file name when
// that is shared too, in parentheses. The two Windows lines have no facts and never do.
void tell_apart_duplicate_names(std::vector<AppGroup>& lines) {
    std::unordered_map<std::string, int> per_name;
    std::map<std::pair<std::string, std::string>, int> per_name_and_file;
    std::vector<std::string> lower_names(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        // Lines without facts are neither counted nor renamed, so the two Windows lines keep their
        // names.
        if (!lines[i].facts) continue;
        lower_names[i] = unicode_lower(lines[i].name);
        ++per_name[lower_names[i]];
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].facts && per_name[lower_names[i]] > 1) {
            // The second count is kept only for names that collide, to see whether the file name
            // alone tells them apart.
            ++per_name_and_file[{lower_names[i], unicode_lower(lines[i].facts->name)}];
        }
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        AppGroup& line = lines[i];
        if (!line.facts || per_name[lower_names[i]] < 2) continue;
        const std::string& file = line.facts->name;
        std::string suffix = file;
        // Example: two "Helper" lines both with file "helper.exe" at "C:\A\app\helper.exe" and
        // "C:\B\tool\helper.exe": cutting at the last separator leaves "C:\A\app", whose last
        // folder is "app", giving "Helper (app\helper.exe)" and "Helper (tool\helper.exe)".
        if (per_name_and_file[{lower_names[i], unicode_lower(file)}] > 1 && line.image_path) {
            // The last folder of the path: without its file name and trailing separators.
            // Joined by the path's own separator: a Linux path says "app/varnoke", not "app\varnoke".
            std::string_view folder = *line.image_path;
            const size_t separator = folder.find_last_of("\\/");
            const char joint = separator == std::string_view::npos ? '\\' : folder[separator];
            folder = separator == std::string_view::npos ? std::string_view() : folder.substr(0, separator);
            while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.remove_suffix(1);
            const size_t before = folder.find_last_of("\\/");
            if (before != std::string_view::npos) folder.remove_prefix(before + 1);
            // A path with no separator or no folder left keeps only the file name as the suffix.
            if (!folder.empty()) suffix = std::string(folder) + joint + file;
        }
        // An empty file name adds no parentheses.
        if (!suffix.empty()) line.name += " (" + suffix + ")";
    }
}

}  // namespace

// Unknown memory gives no value, which memory_text shows as "Not known".
std::optional<uint64_t> shown_memory(const AppGroup& line) {
    return line.memory_known ? std::optional(line.private_bytes) : std::nullopt;
}

std::optional<uint64_t> shown_memory(const ProcessInfo& process) {
    return process.memory_known ? std::optional(process.private_bytes) : std::nullopt;
}

std::string memory_text(std::optional<uint64_t> bytes) { return bytes ? format_bytes(*bytes) : "Not known"; }

std::string windows_prefix(std::string_view windows_dir) {
    while (!windows_dir.empty() && (windows_dir.back() == '\\' || windows_dir.back() == '/')) {
        windows_dir.remove_suffix(1);
    }
    return std::string(windows_dir) + "\\";
}

// Name matches ignore ASCII case; a role won by name is kept only when the image path is unknown
// or lies under the prefix. Example: "C:\Tools\dwm.exe" stays Other.
WindowsRole windows_role(const ProcessSample& sample, std::string_view windows_prefix) {
    WindowsRole role = WindowsRole::Other;
    if (is_service_host(sample.name)) {
        role = WindowsRole::ServiceHost;
    } else if (std::any_of(system_process_names.begin(), system_process_names.end(),
                           [&](std::string_view part) { return ascii_iequals(sample.name, part); })) {
        role = WindowsRole::Part;
    }
    // A file of that name elsewhere is an ordinary program.
    if (role != WindowsRole::Other && sample.image_path && !ascii_istarts_with(*sample.image_path, windows_prefix)) {
        return WindowsRole::Other;
    }
    return role;
}

// Reuses the sample's shared facts when present; otherwise each call builds a new object from the
// sample's optional fields.
std::shared_ptr<const ProcessFacts> share_process_facts(const ProcessSample& sample) {
    if (sample.facts) return sample.facts;
    auto facts = std::make_shared<ProcessFacts>();
    facts->name = sample.name;
    if (sample.image_path) facts->image_path = std::string(*sample.image_path);
    if (sample.description) facts->description = std::string(*sample.description);
    if (sample.company) facts->company = std::string(*sample.company);
    if (sample.command_line) facts->command_line = std::string(*sample.command_line);
    facts->critical = sample.critical;
    return facts;
}

// The lines come out ordered by kind, then by lowercased sort text, with the unique key as the
// last tie-break so the order never depends on the drafts' order.
std::vector<AppGroup> group_apps(const std::vector<ProcessSample>& samples, const CardLibrary& cards,
                                 std::string_view windows_dir, bool own_found, uint32_t own_session) {
    const Grouper grouper(samples, cards, windows_dir);
    const std::vector<LineDraft> drafts = grouper.drafts(own_found, own_session);

    struct Sorted {
        AppGroup line;
        std::string sort_text;
    };
    std::vector<Sorted> sorted;
    sorted.reserve(drafts.size());
    for (const LineDraft& draft : drafts) {
        AppGroup line = grouper.line(draft);
        std::string sort_text = unicode_lower(Grouper::sort_source(line));
        sorted.push_back({std::move(line), std::move(sort_text)});
    }
    std::sort(sorted.begin(), sorted.end(), [](const Sorted& a, const Sorted& b) {
        if (a.line.kind != b.line.kind) return a.line.kind < b.line.kind;
        if (a.sort_text != b.sort_text) return a.sort_text < b.sort_text;
        return a.line.key < b.line.key;
    });

    std::vector<AppGroup> lines;
    lines.reserve(sorted.size());
    for (Sorted& s : sorted) lines.push_back(std::move(s.line));
    // Runs after sorting, so the added suffixes never change the order.
    tell_apart_duplicate_names(lines);
    return lines;
}
