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
