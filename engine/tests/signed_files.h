#pragma once
// The files the run's signing fixture makes (cmake/sign-test-files), for tests under Wine.

#include <cstdlib>
#include <string>
#include <string_view>

// A file or folder of the fixture as a Windows path (Wine maps the Unix root to Z:); empty when
// ctest did not set VARNOKE_SIGNED_FILES.
inline std::string signed_file(std::string_view name) {
    const char* folder = std::getenv("VARNOKE_SIGNED_FILES");
    if (!folder || !*folder) return {};
    std::string path = std::string(folder) + "/" + std::string(name);
    if (path.starts_with('/')) path = "Z:" + path;
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}
