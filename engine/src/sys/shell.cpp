#include "sys/shell.h"

ShellExecuteArgs shell_open_arguments(const std::string& path, bool select_in_folder) {
    if (select_in_folder) return {"open", "explorer.exe", "/select,\"" + path + "\""};
    return {"open", path, ""};
}
