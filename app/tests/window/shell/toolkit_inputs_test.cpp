// What an elevated copy hands to Qt of its command line and its environment.
#include <gtest/gtest.h>

#include "window/shell/toolkit_inputs.h"

TEST(ToolkitInputs, AnElevatedCopyHandsQtItsNameAlone) {
    std::string program = "varnoke.exe", plugins = "-platformpluginpath", folder = "C:\\planted", page = "--page",
                rules = "rules", debugger = "-qmljsdebugger=port:3768,block";
    char* argv[] = {program.data(), plugins.data(), folder.data(), page.data(), rules.data(), debugger.data(), nullptr};
    struct Case {
        int argc;
        bool elevated;
        std::vector<char*> expected;
    };
    const Case cases[] = {
        {6, true, {argv[0], nullptr}},
        {6, false, {argv[0], argv[1], argv[2], argv[3], argv[4], argv[5], nullptr}},
        {1, true, {argv[0], nullptr}},
        {0, true, {nullptr}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(testing::Message() << row.argc << (row.elevated ? " elevated" : " not elevated"));
        EXPECT_EQ(toolkit_arguments(row.argc, argv, row.elevated), row.expected);
    }
}

TEST(ToolkitInputs, AnElevatedCopyRemovesQtVariablesThatNameFoldersFilesOrPlugins) {
    struct Case {
        const char* name;
        const char* value;
        bool removed;
    };
    const Case cases[] = {
        // Folders, files and plugins, in whatever case Windows lets them be written.
        {"QML2_IMPORT_PATH", "C:\\planted", true},
        {"QML_IMPORT_PATH", "C:\\planted", true},
        {"qml_import_path", "C:\\planted", true},
        {"QT_PLUGIN_PATH", "C:\\planted", true},
        {"Qt_Plugin_Path", "C:\\planted", true},
        {"QT_QPA_PLATFORM_PLUGIN_PATH", "C:\\planted", true},
        {"QT_QPA_PLATFORMTHEME", "planted", true},
        {"QT_QPA_FONTDIR", "C:\\planted", true},
        {"QT_QUICK_CONTROLS_CONF", "C:\\planted\\qtquickcontrols2.conf", true},
        {"QT_QUICK_CONTROLS_STYLE", "Planted", true},
        {"QT_QUICK_BACKEND", "planted", true},
        {"QT_LOGGING_CONF", "C:\\planted\\rules.ini", true},
        {"QT_OPENGL", "software", true},
        {"QML_DISK_CACHE_PATH", "C:\\planted", true},
        {"QML_XHR_ALLOW_FILE_WRITE", "1", true},
        {"QSG_RHI_BACKEND", "opengl", true},
        {"QV4_FORCE_INTERPRETER", "1", true},
        {"QT_ANY_FUTURE_PATH", "C:\\planted", true},
        // The platform by its bare name stays; with options (some name files) it goes.
        {"QT_QPA_PLATFORM", "windows", false},
        {"QT_QPA_PLATFORM", "offscreen", false},
        {"QT_QPA_PLATFORM", "offscreen:configfile=C:\\planted\\screens.json", true},
        {"QT_QPA_PLATFORM", "windows:fontengine=freetype", true},
        {"QT_QPA_PLATFORM", "", true},
        // What names nothing: messages and the display scale.
        {"QT_FORCE_STDERR_LOGGING", "1", false},
        {"QT_LOGGING_RULES", "qt.qpa.*=true", false},
        {"QT_DEBUG_PLUGINS", "1", false},
        {"QT_SCALE_FACTOR", "1.5", false},
        {"qt_font_dpi", "120", false},
        // Not Qt's.
        {"PATH", "C:\\Windows\\system32", false},
        {"QTJAVA", "C:\\QuickTime\\QTJava.zip", false},
        {"VARNOKE_RENDERER", "opengl", false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(std::string(row.name) + "=" + row.value);
        const std::vector<std::string> expected =
            row.removed ? std::vector<std::string>{row.name} : std::vector<std::string>{};
        EXPECT_EQ(variables_to_remove({{row.name, row.value}}), expected);
    }
}
