#pragma once
// The program's switches that live in Windows' registry.

#include <string>
#include <string_view>

// Whether the value "Varnoke" under HKCU\autostart_key reads as REG_SZ within 2,048 bytes.
bool autostart_value_present(std::string_view autostart_key);

// On: creates HKCU\autostart_key when needed and sets "Varnoke" to data as REG_SZ. Off: deletes
// "Varnoke" (already gone counts as done); data is ignored. True when it failed.
bool set_autostart(std::string_view autostart_key, bool on, std::string_view data);
