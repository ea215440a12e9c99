#include "settings/installation.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>

#include "base/unicode.h"
#include "settings/versions.h"
#include "sys/env.h"
#include "sys/sha256.h"

InstallPlaces user_install_places(std::string_view local_app_data, std::string_view start_menu_programs) {
    return InstallPlaces{join_path(join_path(local_app_data, "Programs"), "Varnoke"),
                         join_path(start_menu_programs, "Varnoke.lnk"),
                         "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Varnoke",
                         join_path(local_app_data, "Varnoke")};
}

std::string installed_program(const std::string& root) {
    return join_path(join_path(root, program_folder_name), installed_program_name);
}

std::string installed_updater(const std::string& root) { return join_path(root, installed_updater_name); }

namespace {

uint32_t read_u32(std::string_view bytes, size_t at) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) value |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return value;
}

uint16_t read_u16(std::string_view bytes, size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) | (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

bool payload_name(std::string_view name) {
    return !name.empty() && name.size() <= 64 && name != "." && name != ".." &&
           std::all_of(name.begin(), name.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '_' || c == '.';
           });
}

bool sha256_digits(std::string_view text) {
    return text.size() == 64 &&
           std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::optional<uint64_t> index_number(std::string_view text) {
    uint64_t value = 0;
    if (text.empty() || text.size() > 19) return std::nullopt;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::vector<std::string_view> index_words(std::string_view line) {
    std::vector<std::string_view> out;
    size_t at = 0;
    while (at <= line.size()) {
        const size_t space = std::min(line.find(' ', at), line.size());
        out.push_back(line.substr(at, space - at));
        at = space + 1;
    }
    return out;
}

constexpr std::string_view index_header = "varnoke-setup 1";
constexpr std::string_view last_line_start = "varnoke-setup-index ";
constexpr size_t last_line_size = 20 + 10 + 1;

Error no_package() { return Error{"This setup carries no Varnoke to install: the file is damaged or incomplete."}; }

}  // namespace

std::optional<uint64_t> signed_data_end(std::string_view image) {
    if (image.size() < 0x40 || image.substr(0, 2) != "MZ") return std::nullopt;
    const uint64_t pe = read_u32(image, 0x3c);
    if (pe + 24 > image.size() || image.substr(pe, 4) != std::string_view("PE\0\0", 4)) return std::nullopt;
    const uint64_t optional_size = read_u16(image, pe + 20);
    const uint64_t optional_at = pe + 24;
    if (optional_size < 2 || optional_at + optional_size > image.size()) return std::nullopt;
    const uint16_t magic = read_u16(image, optional_at);
    uint64_t count_at = 0;
    if (magic == 0x10b) count_at = optional_at + 92;
    else if (magic == 0x20b) count_at = optional_at + 108;
    else return std::nullopt;
    // The certificate table is data directory 4; its address is a file offset.
    const uint64_t directory_at = count_at + 4 + 4 * 8;
    if (directory_at + 8 > optional_at + optional_size || read_u32(image, count_at) <= 4) return image.size();
    const uint64_t offset = read_u32(image, directory_at);
    const uint64_t size = read_u32(image, directory_at + 4);
    if (offset == 0 || size == 0) return image.size();
    if (offset > image.size()) return std::nullopt;
    return offset;
}

Result<SetupPayload> parse_setup_payload(std::string_view image) {
    const std::optional<uint64_t> end = signed_data_end(image);
    // A program file cut short (its signature beyond its end) is a damaged setup.
    if (!end && image.starts_with("MZ")) return no_package();
    if (!end) return Error{"This setup is not a Windows program file."};
    std::string_view data = image.substr(0, *end);
    // The signer pads the file to a multiple of 8 bytes before its signature.
    for (int i = 0; i < 7 && data.ends_with('\0'); ++i) data.remove_suffix(1);
    if (data.size() < last_line_size) return no_package();
    const std::string_view last = data.substr(data.size() - last_line_size);
    if (!last.starts_with(last_line_start) || !last.ends_with('\n')) return no_package();
    const std::optional<uint64_t> index_size = index_number(last.substr(last_line_start.size(), 10));
    if (!index_size || *index_size > data.size() - last_line_size) return no_package();
    const uint64_t index_at = data.size() - last_line_size - *index_size;
    std::string_view index = data.substr(index_at, *index_size);

    SetupPayload payload;
    bool first = true;
    while (!index.empty()) {
        const size_t line_end = index.find('\n');
        if (line_end == std::string_view::npos) return no_package();
        const std::string_view line = index.substr(0, line_end);
        index.remove_prefix(line_end + 1);
        const std::vector<std::string_view> w = index_words(line);
        if (first) {
            if (line != index_header) return no_package();
            first = false;
        } else if (w.size() == 2 && w[0] == "version" && payload.version.empty()) {
            payload.version = parse_version_text(w[1]);
            if (payload.version != w[1]) return no_package();
        } else if (w.size() == 5 && w[0] == "file") {
            const std::optional<uint64_t> offset = index_number(w[2]);
            const std::optional<uint64_t> size = index_number(w[3]);
            if (!payload_name(w[1]) || !offset || !size || !sha256_digits(w[4]) || *offset > index_at ||
                *size > index_at - *offset)
                return no_package();
            const bool twice = std::any_of(payload.files.begin(), payload.files.end(),
                                           [&](const PayloadFile& f) { return ascii_iequals(f.name, w[1]); });
            if (twice) return no_package();
            payload.files.push_back(PayloadFile{std::string(w[1]), *offset, *size, std::string(w[4])});
        } else {
            return no_package();
        }
    }
    if (first || payload.version.empty()) return no_package();
    return payload;
}

Result<std::string_view> payload_file_bytes(std::string_view image, const PayloadFile& file) {
    if (file.offset > image.size() || file.size > image.size() - file.offset) return no_package();
    const std::string_view bytes = image.substr(file.offset, file.size);
    if (sha256_hex(bytes) != file.sha256)
        return Error{fmt::format("This setup is damaged: its copy of {} does not match its checksum.", file.name)};
    return bytes;
}

SetupAction setup_action(bool program_present, const std::optional<std::string>& registered_version,
                         const std::optional<std::string>& program_version, std::string_view setup_version) {
    if (!program_present) return SetupAction::Install;
    if (!version_floor_allows(std::string(setup_version), program_version)) return SetupAction::Newer;
    if (!registered_version || parse_version_text(*registered_version).empty()) return SetupAction::Repair;
    const std::strong_ordering order = compare_versions(*registered_version, setup_version);
    if (order < 0) return SetupAction::Update;
    if (order > 0) return SetupAction::Newer;
    return SetupAction::Repair;
}

std::string_view setup_hook(SetupAction action) {
    return action == SetupAction::Install ? "--hook-install" : "--hook-updated";
}

std::optional<std::string> install_room_refusal(std::optional<uint64_t> free_bytes, uint64_t needed,
                                                const std::string& root) {
    if (!free_bytes || *free_bytes >= needed) return std::nullopt;
    constexpr uint64_t mib = 1024 * 1024;
    return fmt::format("The disk that holds {} has {} MB free; Varnoke needs {} MB there. Make room and run the "
                       "setup again.",
                       root, *free_bytes / mib, (needed + mib - 1) / mib);
}

std::string refusal_text(std::string_view sentence, uint32_t code, std::string_view reason) {
    if (code == 0) return std::string(sentence);
    return fmt::format("{} {} (error {})", sentence, reason, code);
}

std::vector<RegistryValue> uninstall_values(const std::string& root, std::string_view version,
                                            std::string_view publisher, uint64_t size_bytes) {
    // Always quoted: the user's folder may hold spaces.
    const std::string updater = "\"" + installed_updater(root) + "\"";
    const uint64_t kib = (size_bytes + 1023) / 1024;
    return {
        {"DisplayName", std::string("Varnoke")},
        {"DisplayVersion", std::string(version)},
        {"Publisher", std::string(publisher)},
        {"DisplayIcon", installed_program(root) + ",0"},
        {"InstallLocation", root},
        {"EstimatedSize", static_cast<uint32_t>(std::min<uint64_t>(kib, UINT32_MAX))},
        {"UninstallString", updater + " --uninstall"},
        {"QuietUninstallString", updater + " --uninstall --quiet"},
        {"NoModify", uint32_t{1}},
        {"NoRepair", uint32_t{1}},
    };
}

std::string uninstalled_message(const std::string& data_folder, const std::string& root,
                                const std::optional<std::string>& rest_refused) {
    std::string text = "Varnoke has been removed from this PC.";
    if (rest_refused)
        text += fmt::format("\n\nOnly {} is left in {}, as the step that removes it could not start: {} "
                            "Delete that folder to remove it.",
                            installed_updater_name, root, *rest_refused);
    return text + fmt::format(
                      "\n\nYour settings, rules, action log and history are kept in {}. Delete that folder to "
                      "remove them too.",
                      data_folder);
}

std::string uninstall_failed_message(const std::string& root, std::string_view refused) {
    return fmt::format(
        "Varnoke could not be removed completely: {}\n\nWhat is left is in {}. Varnoke stays in the list of "
        "installed apps, so the uninstall can be run again from there once that file is free.",
        refused, root);
}
