#pragma once

// Times the history: loading 30 days against reading the same bytes, and the cost of recording.
void report_history();
