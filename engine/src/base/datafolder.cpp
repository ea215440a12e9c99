/*
 * Chooses the data folder: the argument after --data-dir, else a Varnoke folder under
 * LOCALAPPDATA, or under the temp folder when that variable is unset or empty.
 */
#include "base/datafolder.h"

#include "sys/env.h"

const std::string* option_value(const std::vector<std::string>& args, std::string_view option) {
    for (size_t i = 0; i < args.size(); ++i) {
        // Only the first match counts; when it is the last argument there is no value, so null
        // comes back.
        if (args[i] == option) return i + 1 < args.size() ? &args[i + 1] : nullptr;
    }
    return nullptr;
}

std::string data_folder(const std::vector<std::string>& args) {
    if (const std::string* given = option_value(args, "--data-dir")) return *given;
    const std::optional<std::string> local = env_var("LOCALAPPDATA");
    return join_path(local && !local->empty() ? *local : temp_folder(), "Varnoke");
}
