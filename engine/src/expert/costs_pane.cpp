/*
 * Builds the expert view's last pane, which covers the program's own process and its build line.
 * build_line joins the program version, the revision fixed at build time, a note about uncommitted
 * changes, the toolkit and the renderer. build_costs_pane fills an ExpertTable with facts in a
 * fixed order, then adds one fact per data-folder entry in the listing's order.
 */
#include "expert/costs_pane.h"

#include <fmt/format.h>

#include "base/numbers.h"
#include "base/program_version.h"
#include "base/sizes.h"

#include "expert/source_revision.h"  // made at every build, in the build tree

std::string_view source_revision() { return VARNOKE_REVISION; }

// Any nonzero build-time value counts as changed.
bool source_changed() { return VARNOKE_SOURCE_CHANGED != 0; }

std::string build_line(std::string_view toolkit, const std::optional<std::string>& renderer_variable, bool changed) {
    // An absent variable, or any other text, gives the software renderer. That includes "OpenGL"
    // written in another case.
    const bool opengl = renderer_variable && *renderer_variable == "opengl";
    return fmt::format("{} from commit {}{}, {}, {}", program_version(), source_revision(),
                       changed ? " with changes not yet committed" : "", toolkit,
                       opengl ? "OpenGL renderer" : "software renderer");
}

ExpertTable build_costs_pane(const OwnUsage& usage, uint32_t own_pid, std::optional<uint32_t> threads, bool elevated,
                             std::string_view build, std::string_view data_folder,
                             const std::vector<DataFolderEntry>& listing, OwnSystem system) {
    ExpertTable table;
    table.title = "Varnoke itself";
    table.lead = "What it costs right now, and what it keeps on disk.";
    // Facts keep the order in which they are added here, and each is stored with 0 as its third
    // member.
    auto fact = [&](std::string label, std::string value) { table.facts.push_back({std::move(label), std::move(value), 0}); };
    fact("Process id", std::to_string(own_pid));
    fact("Working set", fmt::format("{} (most: {})", format_bytes(usage.working_set), format_bytes(usage.peak_working_set)));
    fact("Private bytes", format_bytes(usage.private_bytes));
    fact("Processor time", duration_text(usage.processor_time));
    fact("Handles", thousands_text(usage.handles));
    // On Linux the drawing and window objects row is left out and the rights row is labelled for
    // root. Every other system gets both Windows rows.
    const bool linux_facts = system == OwnSystem::Linux;
    if (!linux_facts) fact("Drawing and window objects", fmt::format("{} and {}", usage.gdi_objects, usage.user_objects));
    // A missing thread count still adds the row, with an empty value.
    fact("Threads", threads ? std::to_string(*threads) : "");
    fact(linux_facts ? "Root's rights" : "Administrator rights", elevated ? "Yes" : "No");
    fact("Build", std::string(build));
    fact("Data folder", std::string(data_folder));
    // Sizes go through kb_text, so a 1,500-byte file shows as "2 KB" and files above 1,048,575
    // bytes use format_bytes.
    for (const DataFolderEntry& e : listing) fact(e.name, kb_text(e.size));
    return table;
}
