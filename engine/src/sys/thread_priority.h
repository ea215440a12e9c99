#pragma once
// The calling thread's scheduling priority.

// Lowers the calling thread below normal priority, so that a busy worker yields to the user's
// programs. Best effort.
void lower_thread_priority();
