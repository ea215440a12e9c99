#pragma once
// Whether this program runs with administrator rights.

// The process token's elevation; false when the token cannot be read. Linux: effective uid 0.
bool is_elevated();
