/*
 * Turns a process sample into the name and one-sentence detail shown for it. process_label tries
 * four sources in turn: a browser sub-process role read from the split command line, then the
 * script a known host runs, then a JavaScript file passed to some other program, then the program
 * label. The program label prefers a library card, then the file's own description and company.
 * Lower helpers test single arguments (is_option, is_script_file) and file names (script_host,
 * is_browser); the file-name tests are ASCII case-insensitive and ignore a final ".exe".
 * service_base_names and lowercase_first are separate text helpers for the card builders.
 */
#include "processes/naming.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "base/unicode.h"
#include "base/wide.h"
#include "processes/process_sample.h"

namespace {

// One known interpreter: the file name it is matched by, and the runner name shown in "Run by
// ...".
struct ScriptHost {
    std::string_view file;  // file name less ".exe"
    std::string_view name;
};

// Searched front to back by script_host. Several file names share one shown name, so "pwsh.exe"
// and "powershell.exe" both give "PowerShell".
constexpr std::array<ScriptHost, 12> script_hosts = {{
    {"python", "Python"},
    {"pythonw", "Python"},
    {"python3", "Python"},
    {"node", "Node.js"},
    {"java", "Java"},
    {"javaw", "Java"},
    {"powershell", "PowerShell"},
    {"pwsh", "PowerShell"},
    {"cmd", "Command Prompt"},
    {"wscript", "Windows Script Host"},
    {"cscript", "Windows Script Host"},
    {"dotnet", ".NET"},
}};

// A renderer started from one of these files is labelled a Tab; a renderer from any other file is
// a Page of an app.
constexpr std::array<std::string_view, 9> browser_names = {"arc",     "brave",   "opera",   "chrome",  "msedge",
                                                           "firefox", "thorium", "vivaldi", "chromium"};

// The part after the last "\" or "/".
std::string_view file_name_of(std::string_view path) {
    const size_t slash = path.find_last_of("\\/");
    // With no separator the whole string is the file name; a trailing separator gives an empty
    // view.
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The name less a final ".exe", as a view of the name.
std::string_view without_exe(std::string_view file_name) {
    // The result views the caller's text, so that text must outlive it. "Run.EXE" gives "Run", and
    // ".exe" gives "".
    if (ascii_iends_with(file_name, ".exe")) file_name.remove_suffix(4);
    return file_name;
}

const ScriptHost* script_host(std::string_view file_name) {
    const std::string_view base = without_exe(file_name);
    for (const ScriptHost& host : script_hosts) {
        // The pointer is into the static table, so it stays valid for the program's whole run.
        if (ascii_iequals(base, host.file)) return &host;
    }
    return nullptr;
}

bool is_browser(std::string_view file_name) {
    const std::string_view base = without_exe(file_name);
    return std::any_of(browser_names.begin(), browser_names.end(),
                       [&](std::string_view b) { return ascii_iequals(base, b); });
}

// Checked byte by byte, so any non-ASCII byte fails both this test and is_hex_digit.
bool is_ascii_alnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

ProcessLabel run_by(std::string_view script, std::string_view runner) {
    // The script name becomes the title and the runner the detail, as in ("build.py", "Run by
    // Python.").
    return {std::string(script), "Run by " + std::string(runner) + "."};
}

// program_display_name and program_description with the card already looked up.
std::string display_name(const ProcessSample& sample, const Card* card) {
    if (card) return card->name;
    if (sample.description) {
        const std::string_view trimmed = trim_white_space(*sample.description);
        // A description equal to the file name, such as "notepad.exe" for notepad.exe, adds
        // nothing and is skipped; "Notepad" would be used.
        if (!trimmed.empty() && !ascii_iequals(trimmed, sample.name)) return std::string(trimmed);
    }
    return strip_exe(sample.name);
}

std::string description(const ProcessSample& sample, const Card* card) {
    if (card) return card->what;
    if (sample.company) {
        std::string_view company = trim_white_space(*sample.company);
        if (!company.empty()) {
            while (!company.empty() && company.back() == '.') company.remove_suffix(1);
            return "Made by " + std::string(company) + ".";
        }
    }
    // Empty when there is no card and no non-blank company.
    return {};
}

ProcessLabel program_label(const ProcessSample& sample, const CardLibrary& cards) {
    // One card lookup serves both the name and the detail.
    const Card* card = find_card(cards, sample.name);
    return {display_name(sample, card), description(sample, card)};
}

// The file name of the script that a script host runs, from its arguments after the first;
// none for inline code or when no argument names a script.
std::optional<std::string> host_script(const std::vector<std::string>& args, const ScriptHost& host) {
    // Index 0 is the host's own path. The scan ends at the first word that is not an option, which
    // either names the script or gives none. For "python -u tools\build.py --fast", "-u" is
    // skipped and "build.py" is returned.
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string word = ascii_lower(args[i]);
        const bool has_next = i + 1 < args.size();
        // These options take the script path as the next word. A next word that fails
        // is_script_file gives none, with no further search. For example, "pwsh -File
        // C:\s\run.ps1" gives "run.ps1".
        if (word == "-f" || word == "-jar" || word == "-file") {
            if (has_next && is_script_file(args[i + 1])) return std::string(file_name_of(args[i + 1]));
            return std::nullopt;
        }
        // Only Python's "-m" names a module, so "python -m http.server" gives "http.server". For
        // other hosts "-m" is passed over like any option.
        if (word == "-m" && host.name == "Python") {
            // A module name, shown as it is written.
            if (has_next && !args[i + 1].empty() && !is_option(args[i + 1])) return args[i + 1];
            return std::nullopt;
        }
        // Code written on the command line has no file to name.
        if (word == "-c" || word == "-e" || word == "-p" || word == "--eval" || word == "--print" ||
            word == "-command" || word == "-encodedcommand") {
            return std::nullopt;
        }
        if (is_option(args[i])) continue;
        // A first plain word that is not a script file, such as a bare command, ends the search
        // with none.
        if (is_script_file(args[i])) return std::string(file_name_of(args[i]));
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

ProcessLabel role_label(SubProcessRole role) {
    // None, and any value outside the listed enumerators, leave the switch and give an empty
    // label.
    switch (role) {
        case SubProcessRole::Tab: return {"Tab", "A page, or part of one."};
        case SubProcessRole::Page: return {"Page", "Shows part of this app's window."};
        case SubProcessRole::Extension: return {"Extension", "Runs a browser extension."};
        case SubProcessRole::Graphics: return {"Graphics", "Draws this app's windows."};
        case SubProcessRole::Network: return {"Network", "Carries this app's internet traffic."};
        case SubProcessRole::Audio: return {"Audio", "Plays this app's sound."};
        case SubProcessRole::Storage: return {"Storage", "Reads and writes this app's saved data."};
        case SubProcessRole::CrashReporter: return {"Crash reporter", "Waits in case the app crashes."};
        case SubProcessRole::Helper: return {"Helper", "A helper process for this app."};
        case SubProcessRole::None: break;
    }
    return {};
}

// Returns an owned copy, unlike without_exe, which only views its input.
std::string strip_exe(std::string_view file_name) { return std::string(without_exe(file_name)); }

std::string program_display_name(const ProcessSample& sample, const CardLibrary& cards) {
    // Each public call looks the card up again; program_label does one lookup for both the name
    // and the detail.
    return display_name(sample, find_card(cards, sample.name));
}

std::string program_description(const ProcessSample& sample, const CardLibrary& cards) {
    return description(sample, find_card(cards, sample.name));
}

bool is_option(std::string_view argument) {
    // An empty argument counts as a plain word.
    if (argument.empty()) return false;
    if (argument[0] == '-') return true;
    // A "/" word counts as a switch only with no dot and no second slash. "/c" and "/nologo" are
    // options; "/home/u/run.py" and "/run.py" are not.
    return argument[0] == '/' && argument.find('.') == std::string_view::npos &&
           argument.find('/', 1) == std::string_view::npos;
}

bool is_script_file(std::string_view argument) {
    // The length cap and the shell-character test apply to the whole argument, before the file
    // name is cut out.
    if (argument.empty() || argument.size() > 260) return false;
    if (argument.find_first_of("$&()*;<=>{|}") != std::string_view::npos) return false;
    const std::string_view name = file_name_of(argument);
    const size_t dot = name.rfind('.');
    // A name with no dot, or with only a leading dot as in ".bashrc", has no extension.
    if (dot == std::string_view::npos || dot == 0) return false;
    const std::string_view extension = name.substr(dot + 1);
    // "run.ps1" and "app.py" pass. "notes.backup" fails with six letters, and "a.b-c" fails on the
    // hyphen.
    return !extension.empty() && extension.size() <= 5 &&
           std::all_of(extension.begin(), extension.end(), is_ascii_alnum);
}

namespace {

// browser_process_role over the command line's arguments.
SubProcessRole role_from_arguments(std::string_view file_name, const std::vector<std::string>& args) {
    // An exact, case-sensitive whole-word match over every argument, index 0 included.
    const auto any_argument_is = [&](std::string_view wanted) {
        return std::find(args.begin(), args.end(), wanted) != args.end();
    };
    // The first argument is the program's path, never its "--type=".
    const auto type = std::find_if(args.begin() + (args.empty() ? 0 : 1), args.end(),
                                   [](const std::string& a) { return a.starts_with("--type="); });
    // Only the first "--type=" after the path counts.
    if (type != args.end()) {
        // Seven is the length of "--type=", so kind is whatever follows the equals sign.
        const std::string_view kind = std::string_view(*type).substr(7);
        if (kind == "utility") {
            // Unlike the "--type=" search, this one starts at index 0, and the first match wins.
            const auto sub = std::find_if(args.begin(), args.end(),
                                          [](const std::string& a) { return a.starts_with("--utility-sub-type="); });
            if (sub == args.end()) return SubProcessRole::Helper;
            // Nineteen is the length of "--utility-sub-type=". The value is lower-cased and
            // searched for substrings in the order network, audio, storage, so
            // "network.mojom.NetworkService" gives Network.
            const std::string value = ascii_lower(std::string_view(*sub).substr(19));
            if (value.find("network") != std::string::npos) return SubProcessRole::Network;
            if (value.find("audio") != std::string::npos) return SubProcessRole::Audio;
            if (value.find("storage") != std::string::npos) return SubProcessRole::Storage;
            return SubProcessRole::Helper;
        }
        if (kind == "renderer") {
            if (any_argument_is("--extension-process")) return SubProcessRole::Extension;
            // A renderer of a listed browser is a Tab; the same kind of child in any other program
            // is a Page of that app's window.
            return is_browser(file_name) ? SubProcessRole::Tab : SubProcessRole::Page;
        }
        if (kind == "gpu-process") return SubProcessRole::Graphics;
        if (kind == "crashpad-handler") return SubProcessRole::CrashReporter;
        return SubProcessRole::Helper;
    }
    // "-contentproc" marks another family of browser children, whose kind is given by the last
    // argument.
    if (any_argument_is("-contentproc")) {
        // args cannot be empty here, because "-contentproc" was just found in it.
        const std::string& last = args.back();
        if (last == "socket") return SubProcessRole::Network;
        if (last == "tab") return SubProcessRole::Tab;
        if (last == "gpu") return SubProcessRole::Graphics;
        return SubProcessRole::Helper;
    }
    // Neither marker is present, so this is not a browser sub-process.
    return SubProcessRole::None;
}

}  // namespace

SubProcessRole browser_process_role(std::string_view file_name, std::string_view command_line) {
    // Splits the command line on every call; process_label splits once and shares the result with
    // host_script.
    return role_from_arguments(file_name, split_command_line(command_line));
}

ProcessLabel process_label(const ProcessSample& sample, const CardLibrary& cards) {
    // Without a command line, only the program label is possible.
    if (!sample.command_line) return program_label(sample, cards);
    const std::vector<std::string> args = split_command_line(*sample.command_line);
    const SubProcessRole role = role_from_arguments(sample.name, args);
    // The role is checked first, so a browser child is labelled by its role even when its
    // arguments name a script.
    if (role != SubProcessRole::None) return role_label(role);

    if (const ScriptHost* host = script_host(sample.name)) {
        // A known host with no script, such as "python -c ..." or a bare "node", gets the
        // program's own label and skips the JavaScript test below.
        if (const std::optional<std::string> script = host_script(args, *host)) return run_by(*script, host->name);
        return program_label(sample, cards);
    }
    // Another program that runs a JavaScript file given as its first plain argument.
    const auto plain = std::find_if(args.begin() + (args.empty() ? 0 : 1), args.end(),
                                    [](const std::string& a) { return !is_option(a); });
    if (plain != args.end()) {
        const std::string_view name = file_name_of(*plain);
        const bool javascript =
            ascii_iends_with(name, ".js") || ascii_iends_with(name, ".mjs") || ascii_iends_with(name, ".cjs");
        // The first plain argument must end in .js, .mjs or .cjs and also pass is_script_file. For
        // example, "app.exe --inspect srv\main.js" with no card or description gives ("main.js",
        // "Run by app.").
        if (javascript && is_script_file(*plain)) return run_by(name, program_display_name(sample, cards));
    }
    return program_label(sample, cards);
}

std::vector<std::string> service_base_names(const std::vector<std::string>& service_names) {
    // Each entry pairs a sort key with the name, so the sorted order ignores case.
    std::vector<std::pair<std::string, std::string>> keyed;  // lower-case form, base name
    keyed.reserve(service_names.size());
    for (const std::string& name : service_names) {
        std::string_view base = name;
        const size_t underscore = base.rfind('_');
        // An underscore at index 0 would leave no base, so such a name is kept whole.
        if (underscore != std::string_view::npos && underscore != 0) {
            const std::string_view suffix = base.substr(underscore + 1);
            // Only a tail of 4 to 8 hex digits is cut. "Svc_1a2b3c" becomes "Svc", while
            // "Svc_tools" and "Svc_12" stay as they are.
            if (suffix.size() >= 4 && suffix.size() <= 8 && std::all_of(suffix.begin(), suffix.end(), is_hex_digit)) {
                base = trim_white_space_end(base.substr(0, underscore));
            }
        }
        // Names that were blank before their suffix are dropped.
        if (base.empty()) continue;
        keyed.emplace_back(unicode_lower(base), std::string(base));
    }
    // Ordered by the lower-case forms; equal forms by their bytes, so that repeats meet.
    std::sort(keyed.begin(), keyed.end());
    std::vector<std::string> result;
    result.reserve(keyed.size());
    for (auto& entry : keyed) {
        // Only byte-identical names count as repeats. "Svc" and "svc" share a lower-case form but
        // both stay, next to each other.
        if (!result.empty() && result.back() == entry.second) continue;
        result.push_back(std::move(entry.second));
    }
    return result;
}

std::string lowercase_first(std::string_view text) {
    if (text.empty()) return {};
    size_t pos = 0;
    // next_code_point reads one UTF-8 code point and moves pos past it, so the rest of the text is
    // appended unchanged.
    const char32_t first = next_code_point(text, pos);
    std::string out;
    // Lower-casing can yield more than one code point, so each one is encoded in turn.
    for (char32_t cp : unicode_lower_char(first)) append_utf8(out, cp);
    out.append(text.substr(pos));
    return out;
}
