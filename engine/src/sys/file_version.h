#pragma once
// The description, company and version stored in a program file's version resource.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct VersionStrings {
    std::optional<std::string> description;  // FileDescription
    std::optional<std::string> company;      // CompanyName
};

// One (language, code page) pair of a version resource's translation list.
struct VersionTranslation {
    uint16_t language = 0;
    uint16_t code_page = 0;
};

// The file's version strings; both absent when it has no version resource (always on Linux).
VersionStrings file_version_strings(const std::string& path);

// The fixed file version of the file's version resource as "major.minor.patch.build"; none when
// the file has none or cannot be read (always on Linux).
std::optional<std::string> file_fixed_version(const std::string& path);

// ---- Plain logic behind file_version_strings ----

// The pairs to try in order: those the file lists, then English (United States) with code
// pages 1200 and 1252, then the neutral language with 1200.
std::vector<VersionTranslation> version_translations(std::span<const VersionTranslation> listed);

// The query path of one string, e.g. \StringFileInfo\040904b0\CompanyName.
std::u16string version_string_path(VersionTranslation translation, std::u16string_view name);

// Asks `query` (a version-resource look-up: the value's UTF-16 units, or none) for both names
// under each pair in turn; a value is cut at its first NUL and trimmed, and the first
// non-empty one wins.
using VersionQuery = std::function<std::optional<std::u16string>(const std::u16string& path)>;
VersionStrings pick_version_strings(std::span<const VersionTranslation> translations, const VersionQuery& query);

// The part of a value found in a version block that lies inside the block: the look-up gives
// an address and a length read from the file, which a damaged file can make run past the block.
// Empty when the value does not start inside the block.
std::span<const std::byte> value_in_block(std::span<const std::byte> block, const void* value, size_t bytes);
