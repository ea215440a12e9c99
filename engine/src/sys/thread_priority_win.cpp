#include "sys/thread_priority.h"

#include "sys/win.h"

void lower_thread_priority() { SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL); }
