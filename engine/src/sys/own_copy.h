#pragma once
// Running a copy of this program from outside its own folder, so that the folder and the
// program file can be removed while the copy works.

#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"

// Copies this program into the temporary folder and starts the copy hidden with the arguments,
// working in that folder.
// The copy's file goes once the copy has ended: on Windows it is opened for deletion on close by
// a handle that only the copy inherits; on Linux it is unlinked at once.
Result<uint32_t> start_own_copy(const std::vector<std::string>& args);
