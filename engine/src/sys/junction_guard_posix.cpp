#include "sys/junction_guard.h"

JunctionGuardOutcome guard_against_user_junctions(bool) { return {}; }
