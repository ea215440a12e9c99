#pragma once
// The expert view's last pane: what Varnoke itself costs and keeps on disk, and the build line.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "expert/expert_table.h"
#include "sys/env.h"
#include "sys/own_usage.h"

// One file of the data folder.
struct DataFolderEntry {
    std::string name;
    uint64_t size = 0;  // bytes
};

// `threads` is the own process's thread count in the latest sample, absent when it is missing;
// `system` names the rights, and Linux has no drawing or window objects to count.
ExpertTable build_costs_pane(const OwnUsage& usage, uint32_t own_pid, std::optional<uint32_t> threads, bool elevated,
                             std::string_view build, std::string_view data_folder,
                             const std::vector<DataFolderEntry>& listing, OwnSystem system = own_system());

// The checkout's seven-digit commit, fixed when the program is built.
std::string_view source_revision();

// Whether the checkout's tracked files differed from that commit when the program was built.
bool source_changed();

// "1.0.0 from commit 1234567, {toolkit}, software renderer", with " with changes not yet
// committed" after the commit when the build's checkout had changes: the OpenGL renderer only
// when the renderer variable is exactly "opengl", as at start-up.
std::string build_line(std::string_view toolkit, const std::optional<std::string>& renderer_variable,
                       bool changed = source_changed());

