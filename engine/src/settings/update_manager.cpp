#include "settings/update_manager.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "base/datafolder.h"
#include "base/text.h"
#include "base/unicode.h"
#include "settings/versions.h"
#include "sys/env.h"
#include "sys/files.h"

#ifndef VARNOKE_RELEASE_FEED
#define VARNOKE_RELEASE_FEED "https://quembyware.example/releases"
#endif
#ifndef VARNOKE_RELEASE_SIGNER
#define VARNOKE_RELEASE_SIGNER "Quembyware"
#endif

namespace {

bool plain_file_name(std::string_view name) {
    return !name.empty() && name.size() <= 200 && name != "." && name != ".." &&
           name.find_first_of("\\/:*?\"<>|") == std::string_view::npos &&
           std::none_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

bool sha256_text(std::string_view text) {
    return text.size() == 64 &&
           std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace

std::string_view release_feed() { return VARNOKE_RELEASE_FEED; }
std::string_view release_signer() { return VARNOKE_RELEASE_SIGNER; }

UpdateConfig update_config(const std::vector<std::string>& args) {
    UpdateConfig config;
    const std::string* feed = option_value(args, "--update-feed");
    config.feed = feed && !trim_white_space(*feed).empty() ? *feed : std::string(release_feed());
    if (const std::string* root = option_value(args, "--update-root")) config.root = *root;
    return config;
}

Result<std::vector<UpdateRelease>> parse_update_feed(std::string_view json) {
    const nlohmann::json document = nlohmann::json::parse(json.begin(), json.end(), nullptr, false);
    if (document.is_discarded() || !document.is_object() || !document.contains("releases") ||
        !document["releases"].is_array())
        return Error{"json error: the list of versions is not in its expected form"};
    std::vector<UpdateRelease> releases;
    for (const nlohmann::json& entry : document["releases"]) {
        if (!entry.is_object()) continue;
        const auto text = [&](const char* key) {
            const auto it = entry.find(key);
            return it != entry.end() && it->is_string() ? it->get<std::string>() : std::string();
        };
        UpdateRelease release;
        release.version = parse_version_text(text("version"));
        release.notes = valid_utf8(text("notes"));
        release.package = text("package");
        release.sha256 = ascii_lower(text("sha256"));
        const auto size = entry.find("size");
        if (release.version.empty() || !plain_file_name(release.package) || !sha256_text(release.sha256) ||
            size == entry.end() || !size->is_number_unsigned())
            continue;
        release.size = size->get<uint64_t>();
        releases.push_back(std::move(release));
    }
    return releases;
}

std::optional<UpdateRelease> newest_release(const std::vector<UpdateRelease>& releases, std::string_view installed) {
    const UpdateRelease* best = nullptr;
    for (const UpdateRelease& r : releases)
        if (compare_versions(r.version, installed) > 0 && (!best || compare_versions(r.version, best->version) > 0))
            best = &r;
    if (!best) return std::nullopt;
    return *best;
}

std::optional<std::string> installed_root(std::string_view program_path) {
    const std::string folder = parent_folder(program_path);
    const std::string root = parent_folder(folder);
    if (folder.empty() || root.empty()) return std::nullopt;
    const std::string_view name = std::string_view(folder).substr(root.size() + 1);
    if (!ascii_iequals(name, "current")) return std::nullopt;
    if (!file_stamp(join_path(root, "varnoke-updater.exe"))) return std::nullopt;
    return root;
}
