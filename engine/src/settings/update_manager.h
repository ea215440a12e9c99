#pragma once
// The update framework's plain side: the configuration, the list of versions (the feed), a
// found release and the installation layout.
//
// The feed is one JSON document: {"releases": [{"version": "1.2.0", "notes": "...",
// "package": "varnoke-1.2.0.exe", "size": 123, "sha256": "<64 hex digits>"}, ...]}.
// An installation is a folder holding "varnoke-updater.exe", the version in use in "current"
// and downloaded packages in "packages".

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "sys/elevation.h"

// The maker's release feed and the name that signs its packages, fixed at build time.
std::string_view release_feed();
std::string_view release_signer();

struct UpdateConfig {
    std::string feed;                 // where the list of versions comes from
    std::optional<std::string> root;  // an installation to use instead of the program's own (tests)
    bool operator==(const UpdateConfig&) const = default;
};

// "--update-feed" when it is not blank (untrimmed), else the maker's feed; "--update-root".
UpdateConfig update_config(const std::vector<std::string>& args);

// A released version as the feed lists it.
struct UpdateRelease {
    std::string version;
    std::string notes;
    std::string package;  // the package's file name, no folders
    uint64_t size = 0;
    std::string sha256;   // 64 lower-case hex digits
    bool operator==(const UpdateRelease&) const = default;
};

// The releases of a feed. Fails with a message holding "json error" when the document is not
// JSON of that form; entries without a valid version, a plain package file name, a size or a
// SHA-256 are skipped.
Result<std::vector<UpdateRelease>> parse_update_feed(std::string_view json);

// The greatest release newer than installed; none when there is none.
std::optional<UpdateRelease> newest_release(const std::vector<UpdateRelease>& releases, std::string_view installed);

// The installation folder of a program file in "<root>\current\" beside "varnoke-updater.exe";
// none when the program does not run from an installation.
std::optional<std::string> installed_root(std::string_view program_path);

// The build's own version: what a look compares against.
std::string_view installed_version();

// Where the list of versions is read: Url the feed itself, GitHub "releases.json" of the
// repository's latest release, Folder "releases.json" in that folder.
std::string feed_address(const UpdateConfig& config);
// Where a package is read: beside the list of versions.
std::string package_address(const UpdateConfig& config, std::string_view package);

// How the steps reach the network; tests give their own certificate authority.
struct UpdateNetwork {
    std::optional<std::string> ca_file;
};

// The list of versions: a Url look sends only the agent "Varnoke/{installed}", a GitHub look
// sends no agent, a Folder look does not go online. Error messages hold the phrases that
// classify_update_error sorts by.
Result<std::string> read_feed(const UpdateConfig& config, const UpdateNetwork& network);

// Whether a package file carries a valid signature by the expected signer.
using PackageSignatureCheck = std::function<bool(const std::string& path)>;
// Windows' check of the package's Authenticode signature and its signer's name. Linux cannot
// check a signature, so it accepts no package.
bool signed_by_release_signer(const std::string& path);

// The folder that downloaded packages wait in.
std::string package_store(const std::string& root);

// Fetches a release's package into the root's package store. It is kept, with its record, only
// when its size and SHA-256 match the list and its signature passes; otherwise nothing is left
// behind and the message says "package is invalid".
Result<std::string> download_package(const UpdateConfig& config, const UpdateNetwork& network,
                                     const std::string& root, const UpdateRelease& release,
                                     const PackageSignatureCheck& signed_ok);

// A downloaded package waits in the store with its record "staged.json": the release as the
// list of versions gave it and, once the updater could not put it in place, why. The record is
// written only after the package passed its check.
struct StagedRecord {
    UpdateRelease release;
    std::string failure;  // empty until the updater failed
    bool operator==(const StagedRecord&) const = default;
};
std::string staged_record_path(const std::string& store);
std::string staged_record_text(const StagedRecord& record);
// None when the text is not a record whose release passes the list's own rules.
std::optional<StagedRecord> parse_staged_record(std::string_view json);
Result<void> write_staged_record(const std::string& store, const StagedRecord& record);
std::optional<StagedRecord> read_staged_record(const std::string& store);
// The updater's outcome for a package path in a store: in place removes the record, a failure
// is written into it; either only when the record names that package.
void staged_package_put_in_place(const std::string& package);
void staged_package_failed(const std::string& package, const std::string& why);

// Checks a package file against its release again: size, SHA-256 and signature.
Result<void> check_package(const std::string& path, const UpdateRelease& release,
                           const PackageSignatureCheck& signed_ok);

// What the updater runs around the replacement: before_replace once the package passed its
// check (the old version's obsolete hook), while_held once the new file is in place (its updated
// hook and its start).
struct ReplacementSteps {
    std::function<void()> before_replace;
    std::function<void()> while_held;
};

// The updater's step: checks the package again and puts it in place of the program file. The
// package stays open, refusing writers and deleters, from before the check until while_held
// has run, so the bytes checked are the bytes used. The old file waits as "<target>.old" until
// the new one is written and comes back when writing fails. A package that does not match, or
// whose version resource is older than the target's, is deleted. The package is removed once in place.
Result<void> put_package_in_place(const std::string& package, const std::string& target,
                                  const UpdateRelease& release, const PackageSignatureCheck& signed_ok,
                                  const ReplacementSteps& steps = {});

// What the updater is told: the process to wait for, the package and what it must match, the
// program file to replace, and how to start the new version.
struct UpdaterArguments {
    uint32_t pid = 0;
    std::string package;
    uint64_t size = 0;
    std::string sha256;
    std::string target;
    bool restart = false;
    std::vector<std::string> arguments;  // for the restart
    bool operator==(const UpdaterArguments&) const = default;
};

// Whether an updater with these rights acts on its command line. Any program of the user can ask
// Windows' permission prompt for the signed updater with a command line of its own, so one
// elevated from a split token never does; one elevated whole (prompts turned off, the built-in
// Administrator) only when the desktop shell runs elevated as well, where every program of the
// user already has these rights. Not elevated, it acts with the user's own.
bool updater_may_act(AdminKind kind, bool shell_elevated);

// The updater's exit code when it does not act on its command line (updater_may_act).
inline constexpr int updater_refused_exit_code = 3;

// Whether the updater of the installation at root may act on these arguments: the package lies
// in the root's package store and the store's record names it, and the target is the root's
// program. Otherwise it deletes, writes and starts nothing that they name.
bool updater_arguments_are_own(const UpdaterArguments& a, const std::string& root);

// The updater's command line after its own path: "--wait", "--package", "--size", "--sha256",
// "--target", then "--restart" and the restart's arguments after "--".
std::vector<std::string> updater_command(const UpdaterArguments& a);
std::optional<UpdaterArguments> parse_updater_command(const std::vector<std::string>& args);

// The updater's download step, for an elevated copy, which writes nothing under the installation
// (a folder the user's programs can change): "--download", then "--feed", "--version",
// "--package", "--size", "--sha256" and "--notes" of the release.
struct UpdateError;
struct DownloadArguments {
    UpdateConfig config;  // the feed alone
    UpdateRelease release;
    bool operator==(const DownloadArguments&) const = default;
};
std::vector<std::string> download_command(const DownloadArguments& a);
// None unless the first argument is "--download" and the release passes the list's own rules.
std::optional<DownloadArguments> parse_download_command(const std::vector<std::string>& args);

// The updater's exit code for its download: 0 when the package is in the store with its record,
// else 10 and the kind of the failure.
uint32_t download_exit_code(const std::optional<UpdateError>& error);
// The failure an exit code stands for: the updater's refusal (updater_refused_exit_code) is
// UpdaterRefused; an unknown code is Other, its message naming the code.
std::optional<UpdateError> download_error_of_exit_code(uint32_t code);

// Starts the installation's updater for a downloaded release and gives none; the caller must
// then let the program end. A test root (TestInstall), a copy that is not installed or a
// missing package gives why not.
std::optional<UpdateError> apply_update(const UpdateConfig& config, const UpdateRelease& release, bool restart,
                                        const std::vector<std::string>& arguments);
