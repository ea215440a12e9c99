#pragma once
// The cost of one rule evaluation (not a test).

// Prints the time of evaluate_rules for ten rules, three on any program, over 400 app lines.
void rules_bench();
