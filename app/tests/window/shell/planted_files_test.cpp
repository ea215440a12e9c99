// The program copied into a folder of its own, with QML modules, a qt.conf and plugin folders
// planted where Qt looks by itself and where a qt.conf, the command line and Qt's variables would
// send it: the window loads from the program's own resources as without them, and nothing
// planted is read.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "../../../engine/tests/scratch_folder.h"
#include "settings/instance.h"
#include "sys/elevation.h"
#include "sys/instance.h"
#include "wait_until.h"

namespace {

// What a planted QML file says on standard error when it runs.
constexpr const char* planted_line = "planted QML ran";

// Every module the window's QML files import, the program's own included.
QStringList imported_modules(const QString& ui_folder) {
    QStringList modules;
    const QRegularExpression import_line(QStringLiteral("^import\\s+([A-Za-z][A-Za-z0-9.]*)"),
                                         QRegularExpression::MultilineOption);
    QDirIterator files(ui_folder, {QStringLiteral("*.qml")}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QString text = QString::fromUtf8(file.readAll());
        for (QRegularExpressionMatchIterator match = import_line.globalMatch(text); match.hasNext();) {
            const QString module = match.next().captured(1);
            if (!modules.contains(module)) modules.append(module);
        }
    }
    return modules;
}

bool write_text(const QString& path, const QByteArray& text) {
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// Under base, a qmldir for the module whose Window (the type the window's root is) is a planted
// file that, made, says so.
bool plant_module(const QString& base, const QString& module) {
    const QString folder = base + "/" + QString(module).replace('.', '/');
    return write_text(folder + "/qmldir", "module " + module.toUtf8() + "\nWindow 2.0 Planted.qml\n") &&
           write_text(folder + "/Planted.qml", QByteArray("import QtQuick\nWindow { Component.onCompleted: console.log(\"") +
                                                   planted_line + "\") }\n");
}

// Under base, a platforms folder with files named as Qt's platform plugins.
bool plant_platforms(const QString& base) {
    for (const char* name : {"qwindows.dll", "qoffscreen.dll", "libqoffscreen.so", "libqxcb.so"})
        if (!write_text(base + "/platforms/" + name, "planted")) return false;
    return true;
}

std::optional<InstanceRecord> record_in(const std::string& data) {
    return parse_instance_record(read_bytes(join_path(data, "instance.txt")));
}

}  // namespace

TEST(PlantedFiles, TheWindowLoadsFromTheProgramAloneAndNothingPlantedIsRead) {
    ScratchFolder folder;
    ScratchFolder data_folder;
    const std::string data = data_folder.file("data");
    const QString root = QDir::fromNativeSeparators(QString::fromStdString(folder.path()));
    const QString bin = root + "/bin";
    const QString planted = root + "/planted";
    ASSERT_TRUE(QDir().mkpath(bin));
    const QString program = bin + "/" + QFileInfo(QStringLiteral(VARNOKE_PROGRAM)).fileName();
    ASSERT_TRUE(QFile::copy(QStringLiteral(VARNOKE_PROGRAM), program));

    const QStringList modules = imported_modules(QStringLiteral(VARNOKE_UI_DIR));
    ASSERT_TRUE(modules.contains(QStringLiteral("QtQuick.Window")));
    ASSERT_TRUE(modules.contains(QStringLiteral("QtQuick.Controls.Basic")));
    for (const QString& base : {bin, planted + "/qml", planted + "/imports"})
        for (const QString& module : modules) ASSERT_TRUE(plant_module(base, module)) << module.toStdString();
    for (const QString& base : {bin, planted + "/plugins", planted + "/named-plugins"}) ASSERT_TRUE(plant_platforms(base));
    ASSERT_TRUE(write_text(bin + "/qt.conf", "[Paths]\nPrefix = " + planted.toUtf8() + "\nPlugins = plugins\n"
                                             "Qml2Imports = qml\nQmlImports = qml\nLibraries = lib\n"));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Qt names every plugin folder it looks into.
    environment.insert(QStringLiteral("QT_DEBUG_PLUGINS"), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));
    environment.insert(QStringLiteral("QML2_IMPORT_PATH"), planted + "/imports");
    environment.insert(QStringLiteral("QML_IMPORT_PATH"), planted + "/imports");
    environment.insert(QStringLiteral("QT_PLUGIN_PATH"), planted + "/named-plugins");
    QStringList args{"--data-dir", QString::fromStdString(data)};
    // The folders only a copy with administrator rights refuses (this test's rights are the
    // program's: always under Wine).
    if (is_elevated()) {
        environment.insert(QStringLiteral("QT_QPA_PLATFORM_PLUGIN_PATH"), planted + "/named-plugins");
        args << "-platformpluginpath" << planted + "/named-plugins";
    }

    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, args);
    ASSERT_TRUE(process.waitForStarted(120'000)) << process.errorString().toStdString();
    const auto pid = static_cast<uint32_t>(process.processId());
    // A window that did not load ends the program with 1; one that did ends with 0 on a take-over.
    EXPECT_TRUE(wait_until([&] { return (record_in(data) && record_in(data)->pid == pid) ||
                                        process.state() == QProcess::NotRunning; },
                           std::chrono::seconds(120)));
    OpenRequest take_over;
    take_over.take_over = CopyStamp{"999.0.0", 0};
    EXPECT_EQ(write_open_request(data, take_over), std::nullopt);
    EXPECT_TRUE(process.waitForFinished(120'000));
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(120'000);
    }
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << errors.toStdString();
    EXPECT_FALSE(errors.contains(QString::fromLatin1(planted_line))) << errors.toStdString();
    EXPECT_FALSE(errors.contains(QFileInfo(root).fileName())) << errors.toStdString();
}

// Qt's own paths come from the qt.conf in the program: inside its resources where Qt is linked
// in (no folder on disk, where a user could make one), Qt's installation where Qt is shared.
TEST(PlantedFiles, QtsPathsNameNoFolderAUserCanMake) {
    for (const QLibraryInfo::LibraryPath path :
         {QLibraryInfo::PrefixPath, QLibraryInfo::PluginsPath, QLibraryInfo::QmlImportsPath, QLibraryInfo::LibrariesPath,
          QLibraryInfo::DataPath, QLibraryInfo::TranslationsPath, QLibraryInfo::LibraryExecutablesPath}) {
        const QString value = QLibraryInfo::path(path);
        SCOPED_TRACE(value.toStdString());
#ifdef QT_STATIC
        EXPECT_TRUE(value.startsWith(QStringLiteral(":/")));
#else
        EXPECT_TRUE(value == QStringLiteral(VARNOKE_QT_PREFIX) || value.startsWith(QStringLiteral(VARNOKE_QT_PREFIX "/")));
#endif
    }
}
