#pragma once
// The cost of reading the PC's parts and of the System info page (not a test).

// Prints the time of collect_hardware_info on this machine, and of the System info page model
// with its sensor overview over 16 cores, 2 cards, 4 drives and full rings, per call.
void hardware_bench();
