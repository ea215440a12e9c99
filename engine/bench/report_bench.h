#pragma once
// The cost of writing the troubleshooting report (not a test).

// Prints the time of report_sections over a synthetic PC and of build_report on this one.
void report_bench();
