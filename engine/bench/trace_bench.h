#pragma once

// Times the trace's event callback over a million events with its layouts and names cached.
void report_trace_events();
