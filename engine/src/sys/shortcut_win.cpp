#include "sys/shortcut.h"

#include <fmt/format.h>

#include "sys/com_win.h"
#include "sys/env.h"
#include "sys/files.h"
#include "sys/reparse.h"
#include "sys/win.h"

#include <objidl.h>
#include <propidl.h>
#include <propsys.h>
#include <shlobj.h>

namespace {

// System.AppUserModel.ID.
constexpr PROPERTYKEY app_id_key{{0x9F4C2855, 0x9F79, 0x4B39, {0xA8, 0xD0, 0xE1, 0xD4, 0x2D, 0xE1, 0xD5, 0xF3}}, 5};

Error shortcut_error(std::string_view what, HRESULT result) {
    return Error{fmt::format("Could not {} the Start menu shortcut.", what), static_cast<uint32_t>(result)};
}

}  // namespace

std::optional<std::string> start_menu_programs_folder() {
    PWSTR folder = nullptr;
    if (FAILED(SHGetKnownFolderPath(FOLDERID_Programs, KF_FLAG_CREATE, nullptr, &folder))) return std::nullopt;
    std::string path = from_wide(folder);
    CoTaskMemFree(folder);
    return path;
}

Result<void> write_start_menu_shortcut(const std::string& path, const std::string& target, const std::string& app_id) {
    if (name_is_link(path) || in_linked_folder(path))
        return Error{fmt::format("{} is a link, so the shortcut was not written through it.", path)};
    const ComApartment apartment;
    Com<IShellLinkW> link;
    HRESULT result = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.void_out());
    if (FAILED(result)) return shortcut_error("make", result);
    const std::wstring wide_target = to_wide(target);
    const std::wstring folder = to_wide(parent_folder(target));
    link->SetPath(wide_target.c_str());
    link->SetWorkingDirectory(folder.c_str());
    link->SetIconLocation(wide_target.c_str(), 0);
    link->SetDescription(L"Varnoke");
    Com<IPropertyStore> properties;
    result = link->QueryInterface(IID_IPropertyStore, properties.void_out());
    if (FAILED(result)) return shortcut_error("label", result);
    const std::wstring wide_id = to_wide(app_id);
    PROPVARIANT value;
    PropVariantInit(&value);
    value.vt = VT_LPWSTR;
    value.pwszVal = const_cast<LPWSTR>(wide_id.c_str());
    result = properties->SetValue(app_id_key, value);
    if (SUCCEEDED(result)) result = properties->Commit();
    if (FAILED(result)) return shortcut_error("label", result);
    Com<IPersistFile> file;
    result = link->QueryInterface(IID_IPersistFile, file.void_out());
    if (FAILED(result)) return shortcut_error("save", result);
    // Saved beside, then renamed over the old one, so a shortcut is never half written.
    const std::string sibling = path + fmt::format(".{}.tmp", GetCurrentProcessId());
    result = file->Save(to_wide(sibling).c_str(), TRUE);
    if (FAILED(result)) {
        DeleteFileW(to_wide(sibling).c_str());
        return shortcut_error("save", result);
    }
    if (const Result<void> renamed = rename_over(sibling, path); !renamed) {
        DeleteFileW(to_wide(sibling).c_str());
        return Error{"Could not put the Start menu shortcut in place.", renamed.error().code};
    }
    return {};
}

std::optional<StartMenuShortcut> read_start_menu_shortcut(const std::string& path) {
    const ComApartment apartment;
    Com<IShellLinkW> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.void_out())))
        return std::nullopt;
    Com<IPersistFile> file;
    if (FAILED(link->QueryInterface(IID_IPersistFile, file.void_out())) ||
        FAILED(file->Load(to_wide(path).c_str(), STGM_READ)))
        return std::nullopt;
    StartMenuShortcut reading;
    wchar_t target[MAX_PATH * 4] = {};
    if (FAILED(link->GetPath(target, static_cast<int>(std::size(target)), nullptr, SLGP_RAWPATH))) return std::nullopt;
    reading.target = from_wide(target);
    Com<IPropertyStore> properties;
    if (SUCCEEDED(link->QueryInterface(IID_IPropertyStore, properties.void_out()))) {
        PROPVARIANT value;
        PropVariantInit(&value);
        if (SUCCEEDED(properties->GetValue(app_id_key, &value)) && value.vt == VT_LPWSTR && value.pwszVal)
            reading.app_id = from_wide(value.pwszVal);
        PropVariantClear(&value);
    }
    return reading;
}
