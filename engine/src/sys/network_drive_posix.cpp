#include "sys/network_drive.h"

// Linux has no drive letters. A network file system mounted here is reached with the
// credentials its mount was given, not with those of the program that opens it, and root here
// was not given its rights by a prompt that any program of the user could ask for with options
// of its choosing: nothing is refused.
bool path_on_network_drive(std::string_view) { return false; }
