#include "sys/shell.h"

#include "sys/win.h"

#include <shellapi.h>

void shell_open(const std::string& path, bool select_in_folder) {
    const ShellExecuteArgs args = shell_open_arguments(path, select_in_folder);
    const std::wstring verb = to_wide(args.verb);
    const std::wstring file = to_wide(args.file);
    const std::wstring parameters = to_wide(args.parameters);
    ShellExecuteW(nullptr, verb.c_str(), file.c_str(), args.parameters.empty() ? nullptr : parameters.c_str(), nullptr,
                  SW_SHOWNORMAL);
}
