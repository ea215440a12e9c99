#include "window/shell/toolkit_inputs.h"

#include <algorithm>
#include <array>

#include "sys/env.h"

namespace {

// Windows reads variable names in any case.
bool starts_with_folded(std::string_view text, std::string_view upper_prefix) {
    if (text.size() < upper_prefix.size()) return false;
    return std::equal(upper_prefix.begin(), upper_prefix.end(), text.begin(),
                      [](char upper, char c) { return upper == (c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c); });
}

bool is_toolkit_variable(std::string_view name) {
    constexpr std::array<std::string_view, 4> prefixes = {"QT_", "QML", "QSG_", "QV4_"};
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&](std::string_view prefix) { return starts_with_folded(name, prefix); });
}

bool equals_folded(std::string_view name, std::string_view upper) {
    return name.size() == upper.size() && starts_with_folded(name, upper);
}

// A platform named alone, without options (some of which name files).
bool bare_platform_name(std::string_view value) {
    return !value.empty() && std::all_of(value.begin(), value.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

}  // namespace

std::vector<char*> toolkit_arguments(int argc, char** argv, bool elevated) {
    std::vector<char*> kept;
    const int count = elevated ? std::min(argc, 1) : argc;
    for (int i = 0; i < count; ++i) kept.push_back(argv[i]);
    kept.push_back(nullptr);
    return kept;
}

namespace {

bool elevated_copy_keeps_variable(std::string_view name, std::string_view value) {
    if (!is_toolkit_variable(name)) return true;
    if (equals_folded(name, "QT_QPA_PLATFORM")) return bare_platform_name(value);
    // Switches and numbers only: where messages go and what they show, and the display scale.
    constexpr std::array<std::string_view, 10> naming_nothing = {
        "QT_FORCE_STDERR_LOGGING", "QT_LOGGING_RULES", "QT_MESSAGE_PATTERN", "QT_DEBUG_PLUGINS",
        "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_ENABLE_HIGHDPI_SCALING",
        "QT_SCALE_FACTOR_ROUNDING_POLICY", "QT_FONT_DPI", "QT_USE_PHYSICAL_DPI"};
    return std::any_of(naming_nothing.begin(), naming_nothing.end(),
                       [&](std::string_view kept) { return equals_folded(name, kept); });
}

}  // namespace

std::vector<std::string> variables_to_remove(const std::vector<std::pair<std::string, std::string>>& environment) {
    std::vector<std::string> names;
    for (const auto& [name, value] : environment)
        if (!elevated_copy_keeps_variable(name, value)) names.push_back(name);
    return names;
}

void remove_toolkit_variables() {
    std::vector<std::pair<std::string, std::string>> environment;
    for (std::string& name : env_var_names())
        environment.emplace_back(name, env_var(name.c_str()).value_or(std::string()));
    for (const std::string& name : variables_to_remove(environment)) remove_env_var(name.c_str());
}
