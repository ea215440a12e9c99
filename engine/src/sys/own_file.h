#pragma once
// The program's own file, read as any program reads a file the user gave it.

#include <string>

#include "base/result.h"

// The whole file at path, through links, junctions, cloud placeholders and second names alike:
// for the setup's own image, which the user saved wherever they like (Downloads, a synced
// Desktop). Not for the program's data files, which files.h reads without following links.
Result<std::string> read_own_file(const std::string& path);
