#pragma once
// The dialogs the Locked files and Report pages ask through: a file or folder to check, and
// where to save the report. One small interface, so tests answer in place of the user.

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QWindow;

// An answer: the chosen path, or none for a cancel. Runs on the UI thread, exactly once.
using DialogAnswer = std::function<void(std::optional<std::string> path)>;

class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // "Choose a file to check" or "Choose a folder to check": an existing file or folder.
    virtual void pick(bool folder, DialogAnswer answer) = 0;
    // "Save the report": a text file, suggested_name in start_folder, or in the Documents folder
    // when start_folder is empty.
    virtual void save(const std::string& suggested_name, const std::string& start_folder, DialogAnswer answer) = 0;
};

#ifndef _WIN32
// The toolkit's own dialogs, opened without a nested event loop; the answer comes from the
// dialog's signals.
std::shared_ptr<FileDialogs> toolkit_file_dialogs();
#endif

// The dialogs the program uses: on Windows the shell's, owned by the window where it is a
// native Windows one; elsewhere the toolkit's.
std::shared_ptr<FileDialogs> platform_file_dialogs(QWindow* owner);
