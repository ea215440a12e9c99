/*
 * Shows Qt's own, non-native dialogs for picking an existing file or a folder, and for choosing
 * where a text report is saved. Each dialog has no parent, opens without blocking and deletes
 * itself on close. The chosen path, or nullopt on cancel, reaches the caller's callback later
 * through the signals open_dialog connects.
 */
#include "window/file_dialogs_qt.h"

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>

namespace {

// Opens a dialog that deletes itself once answered; the answer runs once.
void open_dialog(QFileDialog* dialog, DialogAnswer answer) {
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    // Both connections share one slot holding the callback, and std::exchange empties it as it
    // runs. Whichever of fileSelected and finished comes second therefore does nothing, and a
    // cancel, which sends only finished, answers nullopt.
    auto shared = std::make_shared<DialogAnswer>(std::move(answer));
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [shared](const QString& file) {
        // On Windows a returned path such as C:/a/b.txt arrives as C:\a\b.txt.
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
    void save(const std::string& suggested_name, DialogAnswer answer) override {
        auto* dialog = new QFileDialog(nullptr, QStringLiteral("Save the report"));
        dialog->setObjectName(QStringLiteral("SaveDialog"));
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setNameFilter(QStringLiteral("Text file (*.txt)"));
        // With this suffix, a typed name such as report is saved as report.txt.
        dialog->setDefaultSuffix(QStringLiteral("txt"));
        dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
        dialog->selectFile(QString::fromStdString(suggested_name));
        open_dialog(dialog, std::move(answer));
    }
};

}  // namespace

std::shared_ptr<FileDialogs> toolkit_file_dialogs() { return std::make_shared<ToolkitFileDialogs>(); }
