#include "sys/thread_name.h"

#include "sys/win.h"

void set_thread_name(std::string_view name) {
    using SetThreadDescriptionFn = HRESULT(WINAPI*)(HANDLE, PCWSTR);
    static const auto set_description = find_function<SetThreadDescriptionFn>(L"kernel32.dll", "SetThreadDescription");
    if (set_description) set_description(GetCurrentThread(), to_wide(name).c_str());
}
