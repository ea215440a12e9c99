// Linux files carry no version resource.
#include "sys/file_version.h"

VersionStrings file_version_strings(const std::string&) { return {}; }

std::optional<std::string> file_fixed_version(const std::string&) { return std::nullopt; }
