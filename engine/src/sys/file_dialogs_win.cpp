#include "sys/file_dialogs.h"

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include "sys/com_win.h"
#include "sys/win.h"

namespace {

std::optional<std::string> shell_item_path(IShellItem* item) {
    wchar_t* path = nullptr;
    if (!item || FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &path)) || !path) return std::nullopt;
    std::string text = from_wide(path);
    CoTaskMemFree(path);
    if (text.empty()) return std::nullopt;
    return text;
}

// The options with the file-system flag and, for a folder, the folder flag; the title.
void prepare_pick(IFileOpenDialog* dialog, bool folder, PreparedDialog& out) {
    FILEOPENDIALOGOPTIONS options = 0;
    if (FAILED(dialog->GetOptions(&options))) return;
    options |= FOS_FORCEFILESYSTEM;
    if (folder) options |= FOS_PICKFOLDERS;
    if (FAILED(dialog->SetOptions(options))) return;
    out.created = true;
    out.titled = SUCCEEDED(dialog->SetTitle(folder ? L"Choose a folder to check" : L"Choose a file to check"));
}

// Opens in start_folder when it is given and still there, else in Documents.
void prepare_save(IFileSaveDialog* dialog, const std::string& suggested_name, const std::string& start_folder,
                  PreparedDialog& out) {
    out.created = true;
    const COMDLG_FILTERSPEC types[] = {{L"Text file", L"*.txt"}};
    out.typed = SUCCEEDED(dialog->SetFileTypes(1, types)) && SUCCEEDED(dialog->SetDefaultExtension(L"txt"));
    dialog->SetFileName(to_wide(suggested_name).c_str());
    out.titled = SUCCEEDED(dialog->SetTitle(L"Save the report"));
    for (const std::optional<std::string>& path :
         {start_folder.empty() ? std::nullopt : std::optional<std::string>(start_folder), documents_folder()}) {
        Com<IShellItem> folder;
        if (path && SUCCEEDED(SHCreateItemFromParsingName(to_wide(*path).c_str(), nullptr, IID_IShellItem,
                                                          reinterpret_cast<void**>(folder.out()))) &&
            SUCCEEDED(dialog->SetFolder(folder.get()))) {
            out.in_folder = true;
            out.folder = *path;
            return;
        }
    }
}

template <class Dialog>
void read_back(Dialog* dialog, PreparedDialog& out) {
    FILEOPENDIALOGOPTIONS options = 0;
    if (SUCCEEDED(dialog->GetOptions(&options))) out.options = static_cast<uint32_t>(options);
    wchar_t* name = nullptr;
    if (SUCCEEDED(dialog->GetFileName(&name)) && name) {
        out.file_name = from_wide(name);
        CoTaskMemFree(name);
    }
}

// Shows a prepared dialog and takes the chosen item's path.
template <class Dialog>
std::optional<std::string> show_and_take(Dialog* dialog, uintptr_t owner) {
    if (FAILED(dialog->Show(reinterpret_cast<HWND>(owner)))) return std::nullopt;
    Com<IShellItem> item;
    if (FAILED(dialog->GetResult(item.out()))) return std::nullopt;
    return shell_item_path(item.get());
}

}  // namespace

PreparedDialog prepare_pick_dialog_for_check(bool folder) {
    const ComApartment apartment;
    PreparedDialog out;
    Com<IFileOpenDialog> dialog;
    if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                reinterpret_cast<void**>(dialog.out()))))
        return out;
    prepare_pick(dialog.get(), folder, out);
    if (out.created) read_back(dialog.get(), out);
    return out;
}

PreparedDialog prepare_save_dialog_for_check(const std::string& suggested_name, const std::string& start_folder) {
    const ComApartment apartment;
    PreparedDialog out;
    Com<IFileSaveDialog> dialog;
    if (FAILED(CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileSaveDialog,
                                reinterpret_cast<void**>(dialog.out()))))
        return out;
    prepare_save(dialog.get(), suggested_name, start_folder, out);
    read_back(dialog.get(), out);
    return out;
}

std::optional<std::string> pick_path_dialog(uintptr_t owner, bool folder) {
    const ComApartment apartment;
    std::optional<std::string> path;
    {
        Com<IFileOpenDialog> dialog;
        if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                    reinterpret_cast<void**>(dialog.out()))))
            return std::nullopt;
        PreparedDialog prepared;
        prepare_pick(dialog.get(), folder, prepared);
        if (prepared.created) path = show_and_take(dialog.get(), owner);
    }
    return path;
}

std::optional<std::string> save_path_dialog(uintptr_t owner, const std::string& suggested_name,
                                            const std::string& start_folder) {
    const ComApartment apartment;
    std::optional<std::string> path;
    {
        Com<IFileSaveDialog> dialog;
        if (FAILED(CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileSaveDialog,
                                    reinterpret_cast<void**>(dialog.out()))))
            return std::nullopt;
        PreparedDialog prepared;
        prepare_save(dialog.get(), suggested_name, start_folder, prepared);
        path = show_and_take(dialog.get(), owner);
    }
    return path;
}

std::optional<std::string> documents_folder() {
    wchar_t* path = nullptr;
    std::optional<std::string> folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, &path)) && path) folder = from_wide(path);
    CoTaskMemFree(path);
    if (folder && folder->empty()) folder.reset();
    return folder;
}

std::optional<std::string> shell_item_path_of(const std::string& parsing_name) {
    const ComApartment apartment;
    std::optional<std::string> path;
    {
        Com<IShellItem> item;
        if (SUCCEEDED(SHCreateItemFromParsingName(to_wide(parsing_name).c_str(), nullptr, IID_IShellItem,
                                                  reinterpret_cast<void**>(item.out()))))
            path = shell_item_path(item.get());
    }
    return path;
}
