#include "sys/junction_guard.h"

bool junction_guard_wanted(uint32_t windows_build, bool elevated) {
    return elevated && windows_build >= first_junction_guard_build;
}
