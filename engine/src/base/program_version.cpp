// The one file that holds the version: a library of its own (engine/CMakeLists.txt), so that a
// link of another version puts its own object of this file first.
#include "base/program_version.h"

std::string_view program_version() { return VARNOKE_VERSION; }
