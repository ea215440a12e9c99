#pragma once
// One spelling for a path, from its text alone.

#include <string>
#include <string_view>

// Whose rules a path follows: Windows' ("\" and "/" both separate, drive letters and
// "\\server\share" roots) or Linux's ("/" alone).
enum class PathStyle { Windows, Posix };

// The path with its separators the style's own ("\" on Windows), doubled separators single, "."
// names dropped and each ".." taking back the name before it (never the root, so a ".." at the
// root goes; a relative path keeps its leading ".."), and no trailing separator but the root's.
// Nothing on disk is read, so no link is followed: a ".." after a link's name takes back the
// name, as Windows' own full path does. Windows paths that start "\\?\" or "\\.\" are taken as
// written. An empty path stays empty.
std::string lexical_path(std::string_view path, PathStyle style);
