#include "sys/uptime.h"

#include "sys/win.h"

uint64_t uptime_ms() { return GetTickCount64(); }
