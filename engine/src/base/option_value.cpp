#include "base/option_value.h"

const std::string* option_value(const std::vector<std::string>& args, std::string_view option) {
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == option) return i + 1 < args.size() ? &args[i + 1] : nullptr;
    }
    return nullptr;
}
