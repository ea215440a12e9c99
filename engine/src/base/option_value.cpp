#include "base/option_value.h"

const std::string* option_value(const std::vector<std::string>& args, std::string_view option) {
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == option) return i + 1 < args.size() ? &args[i + 1] : nullptr;
    }
    return nullptr;
}

const std::string* path_option_value(const std::vector<std::string>& args, std::string_view option) {
    const std::string* value = option_value(args, option);
    if (!value || value->starts_with("--") || value->find_first_not_of(" \t") == std::string::npos) return nullptr;
    return value;
}
