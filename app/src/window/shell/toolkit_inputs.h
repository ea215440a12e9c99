#pragma once
// What of the command line and the environment reaches Qt. A copy with administrator rights runs
// from a folder the user's own programs can write, so it takes from them nothing that names a
// folder, a file or a plugin for Qt to load: Qt gets the program's name alone, and its variables
// only those that name nothing (the platform by a bare name, scaling, logging).

#include <string>
#include <utility>
#include <vector>

// The arguments handed to the application object, ending with a null entry as argv does: all of
// them, or with administrator rights the program's name alone. The strings stay argv's.
std::vector<char*> toolkit_arguments(int argc, char** argv, bool elevated);

// The variables, of the names and values given, that an elevated copy removes before the
// application object is made: of Qt's (QT_, QML, QSG_, QV4_, in any case) all but those that
// name no folder, file or plugin.
std::vector<std::string> variables_to_remove(const std::vector<std::pair<std::string, std::string>>& environment);

// Removes from this process's environment what an elevated copy does not keep.
void remove_toolkit_variables();
