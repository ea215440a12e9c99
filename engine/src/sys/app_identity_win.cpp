#include "sys/app_identity.h"

#include "sys/win.h"

bool set_app_user_model_id(const std::string& id) {
    // Looked up by name: older systems and Wine may lack it.
    using SetIdFn = HRESULT(WINAPI*)(PCWSTR);
    static const auto set_id = find_function<SetIdFn>(L"shell32.dll", "SetCurrentProcessExplicitAppUserModelID");
    if (!set_id) return false;
    const std::wstring wide = to_wide(id);
    return SUCCEEDED(set_id(wide.c_str()));
}
