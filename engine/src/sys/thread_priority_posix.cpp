#include "sys/thread_priority.h"

#include <sys/resource.h>
#include <unistd.h>

// On Linux a thread's nice value is its own: raising it lowers only this thread.
void lower_thread_priority() { setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 5); }
