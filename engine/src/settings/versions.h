#pragma once
// Version texts: which texts count as a version, and how two versions are ordered.

#include <string>
#include <string_view>

// The text trimmed, when it has 1 to 64 bytes of ASCII letters, digits, ".", "-" and "+";
// otherwise the empty text.
std::string parse_version_text(std::string_view text);

// Orders two versions: a leading "v" and build metadata ("+...") play no part, the numeric core
// compares piece by piece (a missing or unreadable piece counts as 0), a pre-release ("-...")
// sorts before the release, and two pre-releases compare identifier by identifier.
// Negative when a < b, 0 when equal, positive when a > b.
int compare_versions(std::string_view a, std::string_view b);
