#pragma once
// This build's version ("1.0.0"), as the About page, the update check, the report and the record
// of a running copy give it.

#include <string_view>

std::string_view program_version();
