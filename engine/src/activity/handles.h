#pragma once
// One process's open handles, or the sentence for when Windows does not give them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "sys/handles.h"
#include "sys/process_deep.h"

// The sentence for a list Windows does not show (`what`: "the handles"), for this program's own
// rights; the sentence itself is the sys layer's handles_denied_text(what, elevated).
std::string handles_denied_text(std::string_view what);

// The list, or the denied sentence.
using HandlesAnswer = std::variant<HandleList, std::string>;
HandlesAnswer list_open_handles(uint32_t pid, size_t limit);

// The console's handle lines: "Handles: {} ({} pipes or files not named)" and one line per
// handle, or "Handles: {sentence}".
std::string handle_lines_text(const HandlesAnswer& answer);
