#pragma once
// Version texts and their order, why an update step failed, and what kind of release source a
// feed text names.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The version text trimmed of white space, when it has 1 to 64 bytes of ASCII letters, digits,
// ".", "-" and "+"; otherwise the empty text.
std::string parse_version_text(std::string_view text);

// Orders two version texts: leading "v"s and build metadata ("+...") play no part, the dotted
// numbers compare as numbers (a missing or unreadable one counts as 0), and a pre-release
// ("-...") comes before its release, its dotted identifiers compared in turn.
std::strong_ordering compare_versions(std::string_view a, std::string_view b);

// Whether a program whose version resource reads `incoming` may take the place of one that reads
// `in_place` (each as file_fixed_version gives it): never an older one, since a signed older
// release brings back what later ones mended. Nothing in place, or a file in place without a
// version, sets no floor; an incoming file without a version is refused over one that has one.
bool version_floor_allows(const std::optional<std::string>& incoming, const std::optional<std::string>& in_place);

// Why an update step failed.
enum class UpdateErrorKind : uint8_t {
    NotInstalled,
    NotFound,
    NoConnection,
    AskedToWait,
    NoAnswer,
    Mismatch,
    Unreadable,
    TestInstall,
    NotAsUser,  // an elevated copy found no way to start the updater with the user's own rights
    Other,
    // The updater found itself with administrator rights that the desktop lacks and did nothing
    // (its exit code 3); after Other, whose download exit code stays as it was.
    UpdaterRefused,
};

struct UpdateError {
    UpdateErrorKind kind = UpdateErrorKind::Other;
    std::string message;  // Other only: the first 120 characters of the step's message
    bool operator==(const UpdateError&) const = default;
};

// Sorts a failure's message into the cause that the Settings page puts into words, by the
// phrases it contains (ignoring ASCII case); a message that matches none is Other.
UpdateError classify_update_error(std::string_view message);

// What kind of release source a feed text names.
enum class FeedKind : uint8_t { GitHub, Url, Folder };
struct Feed {
    FeedKind kind = FeedKind::Folder;
    std::string owner;  // GitHub
    std::string repo;   // GitHub
    std::string host;   // Url; may be empty
    bool operator==(const Feed&) const = default;
};
Feed classify_feed(std::string_view feed);

// The program's arguments for the restart after an update: every "--startup" and
// "--asked-admin" left out, the rest in order.
std::vector<std::string> restart_arguments(const std::vector<std::string>& arguments);

// The program's arguments for a restart with administrator rights that opens `page` (and its
// `tab`): the options a user gives (user_options) but "--page", and "--tab" with a tab, then
// "--page" page ["--tab" tab] at the end.
std::vector<std::string> admin_restart_arguments(const std::vector<std::string>& arguments, std::string_view page,
                                                 std::optional<std::string_view> tab);
