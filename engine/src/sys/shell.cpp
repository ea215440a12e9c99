#include "sys/shell.h"

#include <algorithm>

#include "base/unicode.h"

namespace {

bool http_address(const std::string& target) {
    const std::string lower = ascii_lower(target);
    for (const std::string_view scheme : {"http://", "https://"})
        if (lower.starts_with(scheme)) return target.size() > scheme.size() && target[scheme.size()] != '/';
    return false;
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

std::optional<OpenCommand> open_command(OpenKind kind, const std::string& target, const std::string& windows_folder,
                                        const std::string& system_folder) {
    // A quotation mark would end the quoted target early and let the rest pass as options.
    const bool unsafe = std::any_of(target.begin(), target.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return c == '"' || byte < 0x20 || byte == 0x7F;
    });
    if (target.empty() || unsafe) return std::nullopt;
    const std::string explorer = windows_folder + "\\explorer.exe";
    switch (kind) {
        case OpenKind::Text: {
            const std::string notepad = system_folder + "\\notepad.exe";
            return OpenCommand{notepad, quoted(notepad) + " " + quoted(target)};
        }
        case OpenKind::Folder: return OpenCommand{explorer, quoted(explorer) + " " + quoted(target)};
        case OpenKind::InFolder: return OpenCommand{explorer, quoted(explorer) + " /select," + quoted(target)};
        case OpenKind::WebAddress:
            if (!http_address(target) || target.find(' ') != std::string::npos) return std::nullopt;
            return OpenCommand{explorer, quoted(explorer) + " " + quoted(target)};
    }
    return std::nullopt;
}
