#pragma once
// The files the run's signing fixture makes (cmake/sign-test-files), for tests under Wine.

#include <string>
#include <string_view>

#include "utf8_paths.h"

// A file or folder of the fixture as a Windows path (Wine maps the Unix root to Z:); empty when
// ctest did not set VARNOKE_SIGNED_FILES.
inline std::string signed_file(std::string_view name) { return file_in_folder_of("VARNOKE_SIGNED_FILES", name); }
