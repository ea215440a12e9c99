#pragma once
// The expert detail of the troubleshooting report: its text (memory that adds up, the totals and
// the busiest processes) and the notes that say what it holds, which the expert view lists.

#include <string>
#include <vector>

#include "expert/counters.h"
#include "sys/env.h"
#include "processes/snapshot.h"

// The block appended after "End of the report." when the expert view is open.
std::string expert_detail_text(const Snapshot* snapshot, const MemoryFigures* memory = nullptr);

// What that block carries, one sentence a section, for the expert view's Report pane.
std::vector<std::string> expert_section_notes(OwnSystem system = own_system());
