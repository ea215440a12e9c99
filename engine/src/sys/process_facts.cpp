#include "sys/process_facts.h"

#include "base/unicode.h"
#include "base/wide.h"

namespace {

// Quoted when empty or holding white space: Windows splits at blanks and tabs, the program's
// own splitter at every Unicode white-space character.
bool needs_quotes(const std::string& arg) {
    if (arg.empty()) return true;
    size_t pos = 0;
    while (pos < arg.size()) {
        if (is_white_space(next_code_point(arg, pos))) return true;
    }
    return false;
}

// The program name (first argument) is read up to the next quote or blank, without escapes.
void append_program(std::string& out, const std::string& arg) {
    if (!needs_quotes(arg)) {
        out += arg;
        return;
    }
    out += '"';
    for (char c : arg) {
        if (c != '"') out += c;  // a quote cannot stand inside the program name
    }
    out += '"';
}

// Later arguments: backslashes are literal unless they precede a quote.
void append_argument(std::string& out, const std::string& arg) {
    if (!needs_quotes(arg) && arg.find('"') == std::string::npos) {
        out += arg;
        return;
    }
    out += '"';
    size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            out.append(backslashes * 2 + 1, '\\');
        } else {
            out.append(backslashes, '\\');
        }
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, '\\');  // they precede the closing quote
    out += '"';
}

}  // namespace

std::optional<std::string> command_line_text(std::u16string_view units) {
    if (units.empty() || units.find(u'\0') != std::u16string_view::npos) return std::nullopt;
    return utf16_to_utf8(units);
}

std::string quote_command_line(const std::vector<std::string>& args) {
    std::string out;
    for (size_t i = 0; i < args.size(); ++i) {
        if (i == 0) {
            append_program(out, args[i]);
        } else {
            out += ' ';
            append_argument(out, args[i]);
        }
    }
    return out;
}

std::string quote_arguments(const std::vector<std::string>& args) {
    std::string out;
    for (size_t i = 0; i < args.size(); ++i) {
        if (i > 0) out += ' ';
        append_argument(out, args[i]);
    }
    return out;
}

std::vector<std::string> split_command_line(std::string_view text) {
    std::vector<std::string> args;
    std::string current;
    bool in_argument = false;
    bool quoted = false;
    size_t pos = 0;
    while (pos < text.size()) {
        if (text[pos] == '\\') {
            size_t run = 0;
            while (pos < text.size() && text[pos] == '\\') {
                ++run;
                ++pos;
            }
            in_argument = true;
            if (pos < text.size() && text[pos] == '"') {
                current.append(run / 2, '\\');
                if (run % 2 == 1) {
                    current += '"';
                    ++pos;
                }
                // After an even run the quote is left to toggle the quoted state.
            } else {
                current.append(run, '\\');
            }
            continue;
        }
        if (text[pos] == '"') {
            quoted = !quoted;
            in_argument = true;
            ++pos;
            continue;
        }
        const size_t start = pos;
        const char32_t cp = next_code_point(text, pos);
        if (!quoted && is_white_space(cp)) {
            if (in_argument) args.push_back(std::move(current));
            current.clear();
            in_argument = false;
        } else {
            current.append(text.substr(start, pos - start));
            in_argument = true;
        }
    }
    if (in_argument) args.push_back(std::move(current));
    return args;
}

ProcessHandle open_process_started_at(uint32_t pid, uint64_t start) {
    ProcessHandle process = open_process_for_query(pid);
    if (process && start != 0 && process_start_time(process) != start) process.reset();
    return process;
}
