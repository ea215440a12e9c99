/*
 * Finds which processes hold a file, or any file in a folder tree, open, and words the answer.
 * find_locked_files normalises the path, asks the reader whether it is a folder, and walks the
 * tree into a bounded file list. It hands that list in batches to the Restart Manager lookup and
 * to the per-file pid query, and the progress callback can stop it between batches. Restart
 * Manager holders are kept once per pid and start time. Pids from the per-file query are then
 * merged in with the paths they hold, and the remaining functions turn a LockedResult into
 * sentences.
 */
#include "activity/locked_files.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "base/text.h"
#include "base/unicode.h"

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Each %XX with two hex digits becomes that byte, and any other % stays as text: "a%20b" gives "a
// b", while "50%" and "%zz" stay unchanged.
std::string percent_decoded(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = hex_value(text[i + 1]);
            const int low = hex_value(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// Depth-first walk with an explicit stack of (folder, depth), starting at depth 0. A subfolder is
// queued only while its parent's depth is below locked_depth_limit. Entries ".", ".." and
// name_surrogate entries are neither kept nor entered.
std::vector<std::string> collect_files(const std::string& folder, const LockedReader& reader, bool& truncated) {
    std::vector<std::string> files;
    std::vector<std::pair<std::string, uint32_t>> stack{{folder, 0}};
    while (!stack.empty() && !truncated) {
        auto [dir, depth] = std::move(stack.back());
        stack.pop_back();
        // A separator is added only when the folder lacks one, so "C:\" and "a.txt" give
        // "C:\a.txt".
        const bool ends_in_separator = !dir.empty() && is_separator(dir.back());
        reader.list_folder(dir, [&](const WalkEntry& e) {
            if (e.name == "." || e.name == ".." || e.name_surrogate) return true;
            std::string path = dir;
            if (!ends_in_separator) path += reader.separator;
            path += e.name;
            if (e.is_folder) {
                if (depth < locked_depth_limit) stack.emplace_back(std::move(path), depth + 1);
                return true;
            }
            // The first file past locked_file_limit sets truncated, and false ends this folder's
            // listing. The outer loop then stops too, leaving queued folders unread.
            if (files.size() >= locked_file_limit) {
                truncated = true;
                return false;
            }
            files.push_back(std::move(path));
            return true;
        });
    }
    return files;
}

}  // namespace

bool always_continue(uint64_t, uint64_t) { return true; }

// The fields are filled in LockedReader's declared order, so a reordered struct needs this list
// reordered too.
LockedReader system_locked_reader() {
    return {path_is_folder, list_folder, restart_manager_holders, pids_using_file, cache_open_files, native_separator};
}

// Quotes are stripped only between two trims, so ' "C:\a b" ' gives C:\a b.
std::string normalize_locked_path(std::string_view text) {
    text = trim_white_space(text);
    while (!text.empty() && text.front() == '"') text.remove_prefix(1);
    while (!text.empty() && text.back() == '"') text.remove_suffix(1);
    text = trim_white_space(text);
    std::string path(text);
    if (path.starts_with("file:///")) {
        path = valid_utf8(percent_decoded(std::string_view(path).substr(8)));
        std::replace(path.begin(), path.end(), '/', '\\');
    }
    while (path.size() >= 4 && is_separator(path.back())) path.pop_back();
    return path;
}

LockedResult find_locked_files(std::string_view path_text, uint32_t own_pid, const LockedProgress& progress,
                               const LockedReader& reader) {
    LockedResult result;
    result.path = normalize_locked_path(path_text);
    // An empty optional marks the result missing and leaves everything else at its defaults.
    const std::optional<bool> folder = reader.path_is_folder(result.path);
    if (!folder) {
        result.missing = true;
        return result;
    }
    result.is_folder = *folder;
    const std::vector<std::string> files =
        result.is_folder ? collect_files(result.path, reader, result.truncated) : std::vector{result.path};
    // Turned on before the batches and off after the folder's own query; both calls are skipped
    // when the reader has none.
    if (reader.cache_open_files) reader.cache_open_files(true);

    std::vector<std::pair<std::string, std::vector<uint32_t>>> found;
    // Before each batch, progress gets the files handed over so far and the total. With 600 files
    // it sees (0,600), (250,600) and (500,600). A false stops before that batch, so files_checked
    // counts only finished batches.
    for (size_t at = 0; at < files.size(); at += locked_batch_size) {
        if (!progress(at, files.size())) {
            result.stopped = true;
            break;
        }
        const std::span<const std::string> batch(files.data() + at, std::min(locked_batch_size, files.size() - at));
        // Restart Manager holders are added once per pid and start time across all batches. Their
        // paths stay empty at this point.
        if (const auto holders = reader.restart_manager(batch)) {
            for (const RmHolder& h : *holders) {
                const bool known = std::any_of(result.holders.begin(), result.holders.end(), [&](const HolderRecord& r) {
                    return r.pid == h.pid && r.start_time == h.start_time;
                });
                if (!known) result.holders.push_back({h.app_name, h.service_name, {}, h.start_time, h.pid, h.app_type});
            }
        }
        for (const std::string& file : batch) {
            auto pids = reader.pids_using_file(file);
            if (pids && !pids->empty()) found.emplace_back(file, std::move(*pids));
        }
        result.files_checked += batch.size();
    }
    // The folder itself is queried too, even after a stop, so a handle on the folder is found
    // without being counted in files_checked.
    if (result.is_folder) {
        auto pids = reader.pids_using_file(result.path);
        if (pids && !pids->empty()) found.emplace_back(result.path, std::move(*pids));
    }
    if (reader.cache_open_files) reader.cache_open_files(false);

    // Per-file pids match the first holder with that pid, whatever its start time. A new pid gets
    // a record with empty names and zero start time, and each path is added once per holder.
    for (const auto& [file, pids] : found) {
        for (const uint32_t pid : pids) {
            if (pid == own_pid) continue;
            const auto holder = std::find_if(result.holders.begin(), result.holders.end(),
                                             [&](const HolderRecord& r) { return r.pid == pid; });
            if (holder == result.holders.end()) {
                result.holders.push_back({"", "", {file}, 0, pid, 0});
            } else if (std::find(holder->paths.begin(), holder->paths.end(), file) == holder->paths.end()) {
                holder->paths.push_back(file);
            }
        }
    }
    // Pid 0 and this program's pid are dropped, including any Restart Manager records for them.
    std::erase_if(result.holders, [&](const HolderRecord& r) { return r.pid == 0 || r.pid == own_pid; });
    // Ties keep their insertion order, so Restart Manager holders stay ahead of per-file-only
    // holders with as many paths.
    std::stable_sort(result.holders.begin(), result.holders.end(),
                     [](const HolderRecord& a, const HolderRecord& b) { return a.paths.size() > b.paths.size(); });
    return result;
}

// With no holders, a file or a fully read folder gets the plain sentence, and a folder read only
// in part names only the files looked at. Folders then get a note, with a stop taking priority
// over the limit.
std::string locked_summary_text(const LockedResult& result, OwnSystem system) {
    const std::string_view target = result.is_folder ? "this folder" : "this file";
    if (result.missing) return "Nothing is there. Check the path; it may have moved or been deleted.";
    const size_t n = result.holders.size();
    std::string text;
    if (n == 1) {
        text = fmt::format("1 program holds {} open.", target);
    } else if (n >= 2) {
        text = fmt::format("{} programs hold {} open.", n, target);
    } else if (!result.is_folder || (!result.truncated && !result.stopped)) {
        text = fmt::format("Nothing holds {} open. If {} still says it is in use, try again in a moment.", target,
                           system == OwnSystem::Linux ? "a program" : "Windows");
    } else {
        text = fmt::format("Nothing holds the files Varnoke looked at in {}.", target);
    }
    if (!result.is_folder) return text;
    if (result.stopped) {
        text += fmt::format(" Stopped after {} files; a program holding one of the others is not listed.",
                            result.files_checked);
    } else if (result.truncated) {
        text += fmt::format(" Varnoke looked at the first {} files in it; a program holding one of the others is not listed.",
                            result.files_checked);
    }
    return text;
}

std::string_view unnamed_holder_text(OwnSystem system) {
    return system == OwnSystem::Linux ? "A program the system does not name" : "A program Windows does not name";
}

// Folder C:\a and path C:\a\b\c.txt give b\c.txt. Backslashes and native separators after the
// prefix are dropped, and a path not starting with the folder comes back whole.
std::string relative_to_folder(std::string_view folder, std::string_view path) {
    if (!path.starts_with(folder)) return std::string(path);
    path.remove_prefix(folder.size());
    while (!path.empty() && (path.front() == '\\' || path.front() == native_separator)) path.remove_prefix(1);
    return std::string(path);
}

std::string held_paths_text(const std::vector<std::string>& paths, std::string_view folder) {
    // The folder itself (its working folder, often) is named in words, never by the empty text
    // it is relative to itself.
    const auto is_folder = [&](const std::string& path) {
        // The folder matches ignoring ASCII case, or when nothing is left below the prefix.
        return ascii_iequals(path, folder) || relative_to_folder(folder, path).empty();
    };
    const auto name = [&](const std::string& path) {
        return is_folder(path) ? std::string("the folder itself") : relative_to_folder(folder, path);
    };
    if (paths.empty()) return "";
    if (paths.size() == 1 && is_folder(paths[0])) return "Holds the folder itself, often as its working folder.";
    if (paths.size() == 1) return fmt::format("Holds {}.", name(paths[0]));
    if (paths.size() == 2) return fmt::format("Holds {} and {}.", name(paths[0]), name(paths[1]));
    // Three paths a.txt, b.txt and c.txt give "Holds a.txt and 2 more."
    return fmt::format("Holds {} and {} more.", name(paths[0]), paths.size() - 1);
}

// 0, which per-file-only holders carry, and any value not listed give empty text.
std::string_view holder_kind_text(uint32_t app_type) {
    switch (app_type) {
    case 1:
    case 2: return "An app with a window";
    case 3: return "A Windows service";
    case 4: return "Windows Explorer";
    case 5: return "A program in a console window";
    case 1000: return "Windows needs it to keep running";
    default: return "";
    }
}
