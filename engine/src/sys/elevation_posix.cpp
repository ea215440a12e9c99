#include "sys/elevation.h"

#include <unistd.h>

bool is_elevated() { return geteuid() == 0; }
