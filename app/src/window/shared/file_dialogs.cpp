#include "window/shared/file_dialogs.h"

#include <QGuiApplication>
#include <QPointer>
#include <QStandardPaths>
#include <QWindow>

#include "sys/file_dialogs.h"
#include "window/shared/dialog_threads.h"

#ifndef _WIN32
#include <QDir>
#include <QFileDialog>
#endif

namespace {

#ifndef _WIN32
// Opens a dialog that deletes itself once answered; the answer runs once.
void open_dialog(QFileDialog* dialog, DialogAnswer answer) {
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    auto shared = std::make_shared<DialogAnswer>(std::move(answer));
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [shared](const QString& file) {
        if (*shared) std::exchange(*shared, nullptr)(QDir::toNativeSeparators(file).toStdString());
    });
    QObject::connect(dialog, &QFileDialog::finished, dialog, [shared](int) {
        if (*shared) std::exchange(*shared, nullptr)(std::nullopt);
    });
    dialog->open();
}

class ToolkitFileDialogs : public FileDialogs {
public:
    void pick(bool folder, DialogAnswer answer) override {
        auto* dialog = new QFileDialog(nullptr, folder ? QStringLiteral("Choose a folder to check")
                                                       : QStringLiteral("Choose a file to check"));
        dialog->setObjectName(QStringLiteral("PickDialog"));
        dialog->setFileMode(folder ? QFileDialog::Directory : QFileDialog::ExistingFile);
        if (folder) dialog->setOption(QFileDialog::ShowDirsOnly);
        open_dialog(dialog, std::move(answer));
    }
    void save(const std::string& suggested_name, const std::string& start_folder, DialogAnswer answer) override {
        auto* dialog = new QFileDialog(nullptr, QStringLiteral("Save the report"));
        dialog->setObjectName(QStringLiteral("SaveDialog"));
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setNameFilter(QStringLiteral("Text file (*.txt)"));
        dialog->setDefaultSuffix(QStringLiteral("txt"));
        dialog->setDirectory(start_folder.empty() ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                                                  : QString::fromStdString(start_folder));
        dialog->selectFile(QString::fromStdString(suggested_name));
        open_dialog(dialog, std::move(answer));
    }
};
#endif

// The shell's own dialogs, owned by the main window. Each is shown on a thread of its own (it
// blocks until the user answers) and its answer is posted back to the UI thread. A dialog
// still open when the window goes keeps nothing waiting: its answer is dropped.
class ShellFileDialogs : public FileDialogs {
public:
    explicit ShellFileDialogs(QWindow* owner) : owner_(owner) {}
    void pick(bool folder, DialogAnswer answer) override {
        show([folder](uintptr_t owner) { return pick_path_dialog(owner, folder); }, std::move(answer));
    }
    void save(const std::string& suggested_name, const std::string& start_folder, DialogAnswer answer) override {
        show([suggested_name, start_folder](uintptr_t owner) { return save_path_dialog(owner, suggested_name, start_folder); },
             std::move(answer));
    }

private:
    using Dialog = std::function<std::optional<std::string>(uintptr_t owner)>;
    void show(Dialog dialog, DialogAnswer answer) {
        const uintptr_t owner = owner_ ? static_cast<uintptr_t>(owner_->winId()) : 0;
        QObject* answers = &answers_;
        const bool started = threads_.start(
            [dialog = std::move(dialog), owner] { return dialog(owner); },
            [answers, answer](std::optional<std::string> path) {
                QMetaObject::invokeMethod(
                    answers, [answer, path = std::move(path)] { answer(path); }, Qt::QueuedConnection);
            });
        if (!started)
            QMetaObject::invokeMethod(answers, [answer] { answer(std::nullopt); }, Qt::QueuedConnection);
    }
    QPointer<QWindow> owner_;
    QObject answers_;  // lives on the UI thread; answers still queued when it goes are dropped
    DialogThreads threads_;  // goes before answers_: no answer is posted to it once it is gone
};

}  // namespace

#ifdef _WIN32
std::shared_ptr<FileDialogs> platform_file_dialogs(QWindow* owner) {
    const bool native_owner = owner && QGuiApplication::platformName() == QLatin1String("windows");
    return std::make_shared<ShellFileDialogs>(native_owner ? owner : nullptr);
}
#else
std::shared_ptr<FileDialogs> toolkit_file_dialogs() { return std::make_shared<ToolkitFileDialogs>(); }

std::shared_ptr<FileDialogs> platform_file_dialogs(QWindow* owner) {
    if (owner && QGuiApplication::platformName() == QLatin1String("windows"))
        return std::make_shared<ShellFileDialogs>(owner);
    return toolkit_file_dialogs();
}
#endif
