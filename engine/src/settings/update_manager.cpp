/*
 * Finds, fetches, checks and puts in place new releases of the program. A feed (a GitHub
 * repository, a web address or a local folder) gives the list of versions; newest_release picks
 * one above the installed version, and download_package writes its package into the root's
 * "packages" store with a staged.json record naming it. The record ties the store to one package:
 * updater_arguments_are_own accepts only the package it names, staged_package_put_in_place removes
 * it and staged_package_failed marks it. apply_update starts the updater with updater_command's
 * arguments, which parse_updater_command reads back. Size, checksum and signature are checked
 * before the package is written and again, with the file held, before it replaces the program.
 */
#include "settings/update_manager.h"

#include <nlohmann/json.hpp>

#include <fmt/format.h>

#include <algorithm>

#include "base/option_value.h"
#include "base/program_version.h"
#include "base/text.h"
#include "base/unicode.h"
#include "settings/installation.h"
#include "settings/versions.h"
#include "sys/env.h"
#include "sys/file_version.h"
#include "sys/files.h"
#include "sys/held_data_folder.h"
#include "sys/held_file.h"
#include "sys/http.h"
#include "sys/process_control.h"
#include "sys/process_facts.h"
#include "sys/system.h"
#include "sys/sha256.h"
#include "sys/trust.h"

namespace {

// Refuses separators, drive colons, wildcards, quotes, control characters, "." and "..", so a name
// joined to the store names a file directly inside it.
bool plain_file_name(std::string_view name) {
    return !name.empty() && name.size() <= 200 && name != "." && name != ".." &&
           name.find_first_of("\\/:*?\"<>|") == std::string_view::npos &&
           std::none_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// Only lower-case hex passes; release_from_json lower-cases first, but the two command-line
// parsers do not, so an upper-case checksum there is refused.
bool sha256_text(std::string_view text) {
    return text.size() == 64 &&
           std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// A release entry of the list of versions, or of a staged package's record.
std::optional<UpdateRelease> release_from_json(const nlohmann::json& entry) {
    if (!entry.is_object()) return std::nullopt;
    // A missing or non-string field reads as empty, which then fails the checks below for version,
    // package and sha256; notes may stay empty.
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
    // size must be an unsigned integer in JSON; a negative, fractional or quoted size drops the
    // whole entry.
    if (release.version.empty() || !plain_file_name(release.package) || !sha256_text(release.sha256) ||
        size == entry.end() || !size->is_number_unsigned())
        return std::nullopt;
    release.size = size->get<uint64_t>();
    return release;
}

}  // namespace

std::string_view release_feed() { return VARNOKE_RELEASE_FEED; }
std::string_view release_signer() { return VARNOKE_RELEASE_SIGNER; }

UpdateConfig update_config(const std::vector<std::string>& args) {
    UpdateConfig config;
    const std::string* feed = option_value(args, "--update-feed");
    // A blank --update-feed falls back to the built-in feed.
    config.feed = feed && !trim_white_space(*feed).empty() ? *feed : std::string(release_feed());
    if (const std::string* root = option_value(args, "--update-root")) config.root = *root;
    return config;
}

Result<std::vector<UpdateRelease>> parse_update_feed(std::string_view json) {
    // Parsing without exceptions yields a discarded value on bad JSON; entries that fail
    // release_from_json are skipped, so a list with no valid entry is an empty result, not an
    // error.
    const nlohmann::json document = nlohmann::json::parse(json.begin(), json.end(), nullptr, false);
    if (document.is_discarded() || !document.is_object() || !document.contains("releases") ||
        !document["releases"].is_array())
        return Error{"json error: the list of versions is not in its expected form"};
    std::vector<UpdateRelease> releases;
    for (const nlohmann::json& entry : document["releases"])
        if (std::optional<UpdateRelease> release = release_from_json(entry)) releases.push_back(std::move(*release));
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

// The program must sit in a folder named "current" (any case) directly under the root, and the
// root must hold varnoke-updater.exe; the root is returned.
std::optional<std::string> installed_root(std::string_view program_path) {
    const std::string folder = parent_folder(program_path);
    const std::string root = parent_folder(folder);
    if (folder.empty() || root.empty()) return std::nullopt;
    const std::string_view name = std::string_view(folder).substr(root.size() + 1);
    if (!ascii_iequals(name, "current")) return std::nullopt;
    if (!file_stamp(join_path(root, "varnoke-updater.exe"))) return std::nullopt;
    return root;
}

std::string_view installed_version() { return program_version(); }

namespace {

std::string trimmed_feed(const UpdateConfig& config) {
    std::string feed(trim_white_space(config.feed));
    while (feed.ends_with('/')) feed.pop_back();
    return feed;
}

std::string github_download(const Feed& feed, std::string_view file) {
    return fmt::format("https://github.com/{}/{}/releases/latest/download/{}", feed.owner, feed.repo, file);
}

// Folder feeds read the address as a local file; the other kinds go over HTTPS with the given CA
// file.
Result<std::string> fetch(const UpdateConfig& config, const UpdateNetwork& network, const std::string& address) {
    const Feed feed = classify_feed(config.feed);
    if (feed.kind == FeedKind::Folder) {
        Result<std::string> bytes = read_file_shared(address);
        if (!bytes) return Error{fmt::format("{} (file does not exist or cannot be read)", address), bytes.error().code};
        return bytes;
    }
    HttpsRequest request;
    request.url = address;
    request.ca_file = network.ca_file;
    // A Url look names the program and its version; a GitHub look says nothing of the install.
    if (feed.kind == FeedKind::Url) request.agent = fmt::format("Varnoke/{}", installed_version());
    return https_get(request);
}

}  // namespace

std::string feed_address(const UpdateConfig& config) {
    const Feed feed = classify_feed(config.feed);
    switch (feed.kind) {
        // GitHub feeds fetch releases.json from the latest release's downloads; a Url feed is the
        // list's own address.
        case FeedKind::GitHub: return github_download(feed, "releases.json");
        case FeedKind::Url: return trimmed_feed(config);
        case FeedKind::Folder: break;
    }
    return join_path(trim_white_space(config.feed), "releases.json");
}

std::string package_address(const UpdateConfig& config, std::string_view package) {
    const Feed feed = classify_feed(config.feed);
    switch (feed.kind) {
        case FeedKind::GitHub: return github_download(feed, package);
        case FeedKind::Url: {
            const std::string base = trimmed_feed(config);
            return base.substr(0, base.rfind('/') + 1) + std::string(package);
        }
        case FeedKind::Folder: break;
    }
    return join_path(trim_white_space(config.feed), package);
}

Result<std::string> read_feed(const UpdateConfig& config, const UpdateNetwork& network) {
    return fetch(config, network, feed_address(config));
}

bool signed_by_release_signer(const std::string& path) {
    const std::optional<FileSignature> signature = check_file_signature(path);
    // No signature, an untrusted one, or any other signer name all fail.
    return signature && signature->trusted && signature->signer_name == release_signer();
}

std::string package_store(const std::string& root) { return join_path(root, "packages"); }

namespace {

// The package opened so that nobody can change it, and its bytes, once they matched.
struct HeldPackage {
    HeldFile file;
    std::string bytes;
};

// The file stays held while it is checked, so the bytes that passed size, checksum and signature
// are the very bytes put_package_in_place later writes.
Result<HeldPackage> hold_checked_package(const std::string& path, const UpdateRelease& release,
                                         const PackageSignatureCheck& signed_ok) {
    Result<HeldFile> held = HeldFile::hold_for_reading(path);
    if (!held) return Error{fmt::format("The package {} cannot be read (file does not exist)", path), held.error().code};
    Result<std::string> bytes = held->read_all(release.size);
    if (!bytes || bytes->size() != release.size) return Error{"The package's size did not match the list of versions"};
    if (sha256_hex(*bytes) != release.sha256) return Error{"The package's checksum did not match the list of versions"};
    if (!signed_ok(path)) return Error{"The package is invalid: its signature is not the expected signer's"};
    return HeldPackage{std::move(*held), std::move(*bytes)};
}

}  // namespace

Result<void> check_package(const std::string& path, const UpdateRelease& release,
                           const PackageSignatureCheck& signed_ok) {
    Result<HeldPackage> held = hold_checked_package(path, release, signed_ok);
    if (!held) return held.error();
    return {};
}

Result<std::string> download_package(const UpdateConfig& config, const UpdateNetwork& network,
                                     const std::string& root, const UpdateRelease& release,
                                     const PackageSignatureCheck& signed_ok) {
    // The name is checked again because the release may come from a command line rather than the
    // parsed list.
    if (!plain_file_name(release.package)) return Error{"The package is invalid: its name is not a plain file name"};
    Result<std::string> bytes = fetch(config, network, package_address(config, release.package));
    if (!bytes) return bytes.error();
    // Size and checksum first, before anything is written.
    if (bytes->size() != release.size) return Error{"The package's size did not match the list of versions"};
    if (sha256_hex(*bytes) != release.sha256) return Error{"The package's checksum did not match the list of versions"};
    const std::string store = package_store(root);
    if (Result<void> made = create_folders(store); !made) return made.error();
    const std::string path = join_path(store, release.package);
    if (Result<void> written = write_file_atomically(path, *bytes); !written) return written.error();
    // The signature can only be checked on a file, so the written package is held and checked
    // again; on failure it is removed.
    if (Result<void> checked = check_package(path, release, signed_ok); !checked) {
        (void)remove_file(path);
        return checked.error();
    }
    // Without its record the next start would not know the package: keep neither.
    const std::optional<StagedRecord> replaced = read_staged_record(store);
    if (Result<void> recorded = write_staged_record(store, StagedRecord{release, {}}); !recorded) {
        (void)remove_file(path);
        return recorded.error();
    }
    // The package the old record named is no longer wanted.
    if (replaced && replaced->release.package != release.package && plain_file_name(replaced->release.package))
        (void)remove_file(join_path(store, replaced->release.package));
    return path;
}

std::string staged_record_path(const std::string& store) { return join_path(store, "staged.json"); }

std::string staged_record_text(const StagedRecord& record) {
    nlohmann::json entry = {{"version", record.release.version}, {"notes", record.release.notes},
                            {"package", record.release.package}, {"size", record.release.size},
                            {"sha256", record.release.sha256}};
    // failure is written only when set; parse_staged_record treats its absence as empty.
    if (!record.failure.empty()) entry["failure"] = record.failure;
    // The replace handler turns invalid UTF-8 into replacement characters instead of throwing.
    return entry.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::optional<StagedRecord> parse_staged_record(std::string_view json) {
    const nlohmann::json document = nlohmann::json::parse(json.begin(), json.end(), nullptr, false);
    if (document.is_discarded()) return std::nullopt;
    std::optional<UpdateRelease> release = release_from_json(document);
    if (!release) return std::nullopt;
    StagedRecord record{std::move(*release), {}};
    const auto failure = document.find("failure");
    if (failure != document.end()) {
        // A failure that is present but not text spoils the whole record.
        if (!failure->is_string()) return std::nullopt;
        record.failure = valid_utf8(failure->get<std::string>());
    }
    return record;
}

Result<void> write_staged_record(const std::string& store, const StagedRecord& record) {
    return write_file_atomically(staged_record_path(store), staged_record_text(record));
}

std::optional<StagedRecord> read_staged_record(const std::string& store) {
    const Result<std::string> text = read_file_shared(staged_record_path(store));
    if (!text) return std::nullopt;
    return parse_staged_record(*text);
}

void staged_package_put_in_place(const std::string& package) {
    const std::string store = parent_folder(package);
    const std::optional<StagedRecord> record = read_staged_record(store);
    // The record goes only when it names this package, so a record for a different package stays.
    if (record && join_path(store, record->release.package) == package) (void)remove_file(staged_record_path(store));
}

void staged_package_failed(const std::string& package, const std::string& why) {
    const std::string store = parent_folder(package);
    std::optional<StagedRecord> record = read_staged_record(store);
    if (!record || join_path(store, record->release.package) != package) return;
    // An empty reason gets a default text so the record still shows that it failed.
    record->failure = why.empty() ? std::string("The update could not be put in place") : why;
    (void)write_staged_record(store, *record);
}

Result<void> put_package_in_place(const std::string& package, const std::string& target,
                                  const UpdateRelease& release, const PackageSignatureCheck& signed_ok,
                                  const ReplacementSteps& steps) {
    // A package that fails its checks here is deleted, so the next start does not try it again.
    Result<HeldPackage> held = hold_checked_package(package, release, signed_ok);
    if (!held) {
        (void)remove_file(package);
        return held.error();
    }
    // A signed older release would bring back what later ones mended.
    const std::optional<std::string> incoming = file_fixed_version(package);
    const std::optional<std::string> in_place = file_fixed_version(target);
    if (!version_floor_allows(incoming, in_place)) {
        // The held handle is closed before the package is removed, as also done at the end.
        held->file.close();
        (void)remove_file(package);
        return Error{fmt::format("The package's version ({}) is older than the Varnoke in place ({}), so it was not put "
                                 "in place",
                                 incoming.value_or("none"), in_place.value_or("none"))};
    }
    if (steps.before_replace) steps.before_replace();
    // The program is moved aside rather than overwritten so that a failed write can be undone by
    // renaming it back; a stale .old is cleared first.
    const std::string old = target + ".old";
    (void)remove_file(old);
    if (Result<void> aside = rename_over(target, old); !aside)
        return Error{fmt::format("Could not move {} aside", target), aside.error().code};
    // The held, checked bytes are written, not the package file read again.
    if (Result<void> written = write_file_atomically(target, held->bytes); !written) {
        (void)rename_over(old, target);
        return written;
    }
    (void)remove_file(old);
    // while_held runs after the program is replaced but before the package is released.
    if (steps.while_held) steps.while_held();
    held->file.close();
    (void)remove_file(package);
    return {};
}

bool updater_may_act(AdminKind kind, bool shell_elevated) {
    // Without administrators the updater may act; with Split it never may; with Whole only from an
    // elevated shell.
    switch (kind) {
        case AdminKind::None: return true;
        case AdminKind::Split: return false;
        case AdminKind::Whole: return shell_elevated;
    }
    return false;
}

bool updater_arguments_are_own(const UpdaterArguments& a, const std::string& root) {
    const std::string store = package_store(root);
    // The package must lie in this root's store and the target must be its installed program
    // (letter case ignored); the staged record must then name exactly that package.
    if (!ascii_iequals(parent_folder(a.package), store) || !ascii_iequals(a.target, installed_program(root)))
        return false;
    const std::optional<StagedRecord> record = read_staged_record(store);
    return record && join_path(store, record->release.package) == a.package;
}

std::vector<std::string> updater_command(const UpdaterArguments& a) {
    // Restart arguments follow "--" so that none of them is read as an updater option.
    std::vector<std::string> args = {"--wait",   std::to_string(a.pid), "--package", a.package, "--size",
                                     std::to_string(a.size), "--sha256", a.sha256, "--target", a.target};
    if (a.restart) {
        args.push_back("--restart");
        args.push_back("--");
        args.insert(args.end(), a.arguments.begin(), a.arguments.end());
    }
    return args;
}

std::optional<UpdaterArguments> parse_updater_command(const std::vector<std::string>& args) {
    // Options are looked up only before the first "--"; what follows is passed on only with
    // --restart.
    const auto end = std::find(args.begin(), args.end(), "--");
    const std::vector<std::string> own(args.begin(), end);
    UpdaterArguments a;
    const std::string* pid = option_value(own, "--wait");
    const std::string* package = option_value(own, "--package");
    const std::string* size = option_value(own, "--size");
    const std::string* sha = option_value(own, "--sha256");
    const std::string* target = option_value(own, "--target");
    if (!pid || !package || !size || !sha || !target) return std::nullopt;
    const auto pid_number = parse_whole_number<uint32_t>(*pid);
    const auto size_number = parse_whole_number<uint64_t>(*size);
    if (!pid_number || !size_number || !sha256_text(*sha) || package->empty() || target->empty()) return std::nullopt;
    a.pid = *pid_number;
    a.package = *package;
    a.size = *size_number;
    a.sha256 = *sha;
    a.target = *target;
    a.restart = std::find(own.begin(), own.end(), "--restart") != own.end();
    if (a.restart && end != args.end()) a.arguments.assign(end + 1, args.end());
    return a;
}

std::vector<std::string> download_command(const DownloadArguments& a) {
    // notes is always passed, even when empty, so every option has a value.
    return {"--download", "--feed", a.config.feed, "--version", a.release.version, "--package", a.release.package,
            "--size", std::to_string(a.release.size), "--sha256", a.release.sha256, "--notes", a.release.notes};
}

std::optional<DownloadArguments> parse_download_command(const std::vector<std::string>& args) {
    if (args.empty() || args.front() != "--download") return std::nullopt;
    const std::string* feed = option_value(args, "--feed");
    const std::string* version = option_value(args, "--version");
    const std::string* package = option_value(args, "--package");
    const std::string* size = option_value(args, "--size");
    const std::string* sha = option_value(args, "--sha256");
    const std::string* notes = option_value(args, "--notes");
    if (!feed || !version || !package || !size || !sha) return std::nullopt;
    DownloadArguments a;
    a.config.feed = *feed;
    a.release.version = parse_version_text(*version);
    a.release.package = *package;
    a.release.sha256 = *sha;
    // notes is optional; the other five options must be present and valid.
    a.release.notes = notes ? valid_utf8(*notes) : std::string();
    const std::optional<uint64_t> size_number = parse_whole_number<uint64_t>(*size);
    if (trim_white_space(a.config.feed).empty() || a.release.version.empty() || !plain_file_name(a.release.package) ||
        !sha256_text(a.release.sha256) || !size_number)
        return std::nullopt;
    a.release.size = *size_number;
    return a;
}

namespace {

// Exit code 0 means success and each error kind k gives 10 + k; a kind whose value is 2 gives 12.
constexpr uint32_t first_download_failure_code = 10;
constexpr auto last_error_kind = static_cast<uint32_t>(UpdateErrorKind::Other);

}  // namespace

uint32_t download_exit_code(const std::optional<UpdateError>& error) {
    return error ? first_download_failure_code + static_cast<uint32_t>(error->kind) : 0;
}

std::optional<UpdateError> download_error_of_exit_code(uint32_t code) {
    if (code == 0) return std::nullopt;
    if (code == updater_refused_exit_code) return UpdateError{UpdateErrorKind::UpdaterRefused, {}};
    // A code in range naming a kind other than Other gives that kind; Other's own code and any
    // unknown code give Other, with the code kept in the message.
    if (code >= first_download_failure_code && code - first_download_failure_code <= last_error_kind) {
        const auto kind = static_cast<UpdateErrorKind>(code - first_download_failure_code);
        if (kind != UpdateErrorKind::Other) return UpdateError{kind, {}};
    }
    return UpdateError{UpdateErrorKind::Other, fmt::format("The updater could not download it (exit code {})", code)};
}

std::optional<UpdateError> apply_update(const UpdateConfig& config, const UpdateRelease& release, bool restart,
                                        const std::vector<std::string>& arguments) {
    // A test root or a program outside the installed layout is refused before anything starts.
    if (config.root) return UpdateError{UpdateErrorKind::TestInstall, {}};
    const std::string program = program_file_path();
    const std::optional<std::string> root = installed_root(program);
    if (!root) return UpdateError{UpdateErrorKind::NotInstalled, {}};
    UpdaterArguments a;
    a.pid = current_process_id();
    a.package = join_path(package_store(*root), release.package);
    a.size = release.size;
    a.sha256 = release.sha256;
    a.target = program;
    a.restart = restart;
    a.arguments = arguments;
    // The package must already be in the store; no stamp for it means NotFound.
    if (!file_stamp(a.package)) return UpdateError{UpdateErrorKind::NotFound, {}};
    const std::string updater = join_path(*root, "varnoke-updater.exe");
    std::vector<std::string> command = {updater};
    const std::vector<std::string> rest = updater_command(a);
    command.insert(command.end(), rest.begin(), rest.end());
    // The updater and what it starts are files the user may replace: never run as administrator.
    const Result<uint32_t> started = start_helper_as_user(updater, quote_command_line(command), *root);
    if (!started) return classify_update_error(started.error().message);
    return std::nullopt;
}
