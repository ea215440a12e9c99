// The probe starts the window from outside and writes what it shows.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "page_pictures.h"

#include "qt_test_support.h"

#include <algorithm>
#include <tuple>
#include <vector>

#include "actions/rules.h"
#include "scripted_history.h"
#include "sys/elevation.h"

namespace {

struct ProbeRun {
    int exit_code = -1;
    QString error;
};

ProbeRun run_probe(const QString& folder, const QStringList& args, int samples = 0, int hardware_samples = 0,
                   bool all_pages = false) {
    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
#ifndef _WIN32
    // A run without --data-dir keeps its default data folder to itself, not one shared with the
    // other runs under the temporary folder and left behind.
    const QTemporaryDir local_app_data;
    environment.insert(QStringLiteral("LOCALAPPDATA"), local_app_data.path());
#endif
    environment.remove(QStringLiteral("VARNOKE_PROBE_PAGES"));
    if (all_pages) environment.insert(QStringLiteral("VARNOKE_PROBE_PAGES"), QStringLiteral("all"));
    environment.remove(QStringLiteral("VARNOKE_PROBE_DIR"));
    if (!folder.isNull()) environment.insert(QStringLiteral("VARNOKE_PROBE_DIR"), folder);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.remove(QStringLiteral("VARNOKE_PROBE_SAMPLES"));
    if (samples > 0) environment.insert(QStringLiteral("VARNOKE_PROBE_SAMPLES"), QString::number(samples));
    environment.remove(QStringLiteral("VARNOKE_PROBE_HARDWARE_SAMPLES"));
    if (hardware_samples > 0)
        environment.insert(QStringLiteral("VARNOKE_PROBE_HARDWARE_SAMPLES"), QString::number(hardware_samples));
    probe.setProcessEnvironment(environment);
    probe.start(QStringLiteral(VARNOKE_PROBE), args);
    if (!probe.waitForFinished(120'000)) return {};
    return {probe.exitCode(), QString::fromUtf8(probe.readAllStandardError())};
}

}  // namespace

TEST(Probe, WritesContractObjectsAccessibleTreeAndPixels) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const ProbeRun run = run_probe(folder.path(), {QStringLiteral("--theme"), QStringLiteral("dark")});
    ASSERT_EQ(run.exit_code, 0) << run.error.toStdString();

    const QJsonObject contract = QJsonDocument::fromJson(read_file_bytes(folder.filePath("contract.json"))).object();
    EXPECT_EQ(contract["window"]["title"].toString(), "Varnoke");
    EXPECT_EQ(contract["window"]["width"].toInt(), 1200);
    const QJsonObject globals = contract["globals"].toObject();
    EXPECT_EQ(globals.size(), 16);
    const QJsonObject root = globals["MainWindow"]["properties"].toObject();
    EXPECT_EQ(root["app_name"].toObject(), (QJsonObject{{"type", "string"}, {"value", "Varnoke"}}));
    EXPECT_EQ(root["window_height"].toObject(), (QJsonObject{{"type", "real"}, {"value", 800}}));
    EXPECT_EQ(root["history_spans"]["value"].toArray(), (QJsonArray{"1 hour", "24 hours", "7 days", "30 days"}));
    EXPECT_EQ(root["process_detail"]["type"].toString(), "record");
    EXPECT_EQ(root["process_detail"]["value"]["verdict_word"].toString(), "");
    EXPECT_EQ(root.value("app_nameChanged"), QJsonValue::Undefined);
    const QJsonObject root_signals = globals["MainWindow"]["signals"].toObject();
    EXPECT_EQ(root_signals["line_selected"].toArray(), (QJsonArray{"string", "int"}));
    EXPECT_EQ(root_signals["clamp_scroll_offset"].toArray(), (QJsonArray{"real", "real"}));
    EXPECT_FALSE(root_signals.contains("app_nameChanged"));
    EXPECT_EQ(globals["MainWindow"]["methods"]["list_key_pressed"].toObject(),
              (QJsonObject{{"args", QJsonArray{"string"}}, {"result", "bool"}}));
    EXPECT_EQ(globals["CategoryPalette"]["methods"]["category_color"].toObject(),
              (QJsonObject{{"args", QJsonArray{"real"}}, {"result", "color"}}));
    EXPECT_EQ(globals["ColorSchemeData"]["properties"]["color_scheme"]["value"].toInt(), 1);
    EXPECT_EQ(globals["ColorSchemeData"]["properties"]["foreground"]["value"].toString(), "#FFFFFF");
    EXPECT_EQ(globals["ThemeData"]["properties"]["text"].toObject(), (QJsonObject{{"type", "color"}, {"value", "#ECEFF3"}}));

    EXPECT_TRUE(QString::fromUtf8(read_file_bytes(folder.filePath("objects.txt"))).split('\n').contains("appName shown"));
    EXPECT_TRUE(QString::fromUtf8(read_file_bytes(folder.filePath("accessible.txt"))).split('\n').contains("text\tVarnoke\t\treadonly"));
    const QImage pixels(folder.filePath(QStringLiteral("window.png")));
    ASSERT_FALSE(pixels.isNull());
    EXPECT_EQ(pixels.pixelColor(1000, 5), QColor("#0E1318"));
}

TEST(Probe, WithoutAWritableFolderItWritesNothing) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString missing = folder.filePath(QStringLiteral("missing"));
    for (const QString& target : {QString(), missing}) {
        const ProbeRun run = run_probe(target, {});
        EXPECT_EQ(run.exit_code, 2) << target.toStdString();
        EXPECT_EQ(run.error.count('\n'), 1) << run.error.toStdString();
    }
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

// The Settings and About pages and the licences view, in both schemes: shown with their texts
// and drawn.
TEST(Probe, ShowsTheSettingsAndAboutPages) {
    struct Case {
        QStringList args;
        const char* line;  // a line of accessible.txt
    };
    const std::vector<Case> cases = {
        {{"--page", "settings"}, "text\tSTARTING AND CLOSING\t\treadonly"},
        {{"--page", "about"}, "text\tYour privacy\t\treadonly"},
        {{"--page", "about", "--notices"}, "button\tBack\t\t"},
    };
    for (const Case& c : cases) {
        for (const char* theme : {"dark", "light"}) {
            QTemporaryDir folder;
            QTemporaryDir data;
            ASSERT_TRUE(folder.isValid() && data.isValid());
            const QStringList args = c.args + QStringList{"--theme", theme, "--data-dir", data.path(), "--no-tray"};
            const ProbeRun run = run_probe(folder.path(), args, 1);
            ASSERT_EQ(run.exit_code, 0) << run.error.toStdString();
            const QStringList lines = QString::fromUtf8(read_file_bytes(folder.filePath("accessible.txt"))).split('\n');
            EXPECT_TRUE(lines.contains(QString::fromUtf8(c.line))) << args.join(' ').toStdString();
            const QImage pixels(folder.filePath(QStringLiteral("window.png")));
            ASSERT_FALSE(pixels.isNull());
            QSet<QRgb> colours;
            for (int y = 100; y < pixels.height(); y += 7)
                for (int x = 240; x < pixels.width(); x += 7) colours.insert(pixels.pixel(x, y));
            EXPECT_GT(colours.size(), 8) << args.join(' ').toStdString();
        }
    }
}

// The Now view with its tiles, and the memory view when the memory metric is chosen.
TEST(Probe, ShowsTheNowViewAndItsMemoryView) {
    struct Case {
        QStringList args;
        QString chosen_tile;  // the start of the selected tile's line
        QString shown;        // a line only that view has
    };
    const Case cases[] = {
        {{"--page", "monitor", "--tab", "now"}, "tab\tProcessor, ", "text\t1 minute ago"},
        {{"--page", "monitor", "--tab", "now", "--metric", "memory"}, "tab\tMemory, ", "text\tIn use"},
    };
    for (const Case& c : cases) {
        QTemporaryDir folder;
        const ProbeRun run = run_probe(folder.path(), c.args, 3);
        ASSERT_EQ(run.exit_code, 0) << run.error.toStdString();
        const QStringList lines = QString::fromUtf8(read_file_bytes(folder.filePath("accessible.txt"))).split(QLatin1Char('\n'));
        EXPECT_TRUE(lines.contains(QStringLiteral("tab\tNow\t\tselectable,selected")));
        const auto tile = std::find_if(lines.begin(), lines.end(), [&](const QString& l) { return l.startsWith(c.chosen_tile); });
        ASSERT_NE(tile, lines.end()) << c.chosen_tile.toStdString();
        EXPECT_TRUE(tile->endsWith(QStringLiteral("\tselectable,selected"))) << tile->toStdString();
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return l.startsWith(c.shown); }))
            << c.shown.toStdString();
    }
}

// --locked with a file a child holds: the Locked files page shows the holder; --page report
// shows the report page; both drawn in both schemes. Under Wine the report page only: the
// holder is a POSIX shell found through /proc.
TEST(Probe, ShowsTheLockedFilesAndReportPages) {
    struct Case {
        QStringList args;
        QString line;  // the start of a line of accessible.txt
    };
    std::vector<Case> cases = {
        {{"--page", "report"}, QStringLiteral("text\tWhat it says")},
        {{"--page", "report"}, QStringLiteral("button\tSave the report")},
    };
    QProcess holder;
#ifndef _WIN32
    QTemporaryDir files;
    ASSERT_TRUE(files.isValid());
    const QString held = files.filePath(QStringLiteral("held.txt"));
    QFile(held).open(QIODevice::WriteOnly);
    holder.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exec 3<\"$0\"; exec sleep 100000"), held});
    ASSERT_TRUE(holder.waitForStarted(120'000)) << holder.errorString().toStdString();
    const QString fd = QStringLiteral("/proc/%1/fd/3").arg(holder.processId());
    EXPECT_TRUE(eventually([&] { return QFileInfo(fd).symLinkTarget() == held; }));
    ASSERT_EQ(QFileInfo(fd).symLinkTarget(), held);
    cases.push_back({{"--locked", held}, QStringLiteral("text\t1 program holds this file open.")});
    cases.push_back({{"--locked", held}, QStringLiteral("button\tEnd it")});
#endif
    for (const Case& c : cases) {
        for (const char* theme : {"dark", "light"}) {
            QTemporaryDir folder;
            QTemporaryDir data;
            ASSERT_TRUE(folder.isValid() && data.isValid());
            const QStringList args = c.args + QStringList{"--theme", theme, "--data-dir", data.path(), "--no-tray"};
            const ProbeRun run = run_probe(folder.path(), args, 3);
            ASSERT_EQ(run.exit_code, 0) << run.error.toStdString();
            const QStringList lines = QString::fromUtf8(read_file_bytes(folder.filePath("accessible.txt"))).split('\n');
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return l.startsWith(c.line); }))
                << args.join(' ').toStdString() << "\n" << lines.join('\n').toStdString();
            const QImage pixels(folder.filePath(QStringLiteral("window.png")));
            ASSERT_FALSE(pixels.isNull());
            QSet<QRgb> colours;
            for (int y = 100; y < pixels.height(); y += 7)
                for (int x = 240; x < pixels.width(); x += 7) colours.insert(pixels.pixel(x, y));
            EXPECT_GT(colours.size(), 8) << args.join(' ').toStdString();
        }
    }
    if (holder.state() != QProcess::NotRunning) {
        holder.kill();
        holder.waitForFinished();
    }
}

// The Rules page over a rules.txt the test wrote: a row per rule, five choice words each, and
// the question under the end rule not yet confirmed; not blank in either scheme.
TEST(Probe, ShowsTheRulesPage) {
    Rule ends;
    ends.id = 2;
    ends.who = RuleWho{RuleWho::App, "sync", "Sync"};
    ends.act = RuleAct::End;
    ends.on = true;
    Rule tells = ends;
    tells.id = 5;
    tells.who = RuleWho{};
    tells.act = RuleAct::Tell;
    for (const char* theme : {"dark", "light"}) {
        QTemporaryDir folder;
        QTemporaryDir data;
        ASSERT_TRUE(folder.isValid() && data.isValid());
        {
            QFile file(data.filePath(QStringLiteral("rules.txt")));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QByteArray::fromStdString(rules_text({ends, tells})));
        }
        const QStringList args{"--page", "rules", "--theme", theme, "--data-dir", data.path(), "--no-tray"};
        const ProbeRun run = run_probe(folder.path(), args, 1);
        ASSERT_EQ(run.exit_code, 0) << run.error.toStdString();
        const QStringList objects = QString::fromUtf8(read_file_bytes(folder.filePath("objects.txt"))).split('\n');
        EXPECT_EQ(objects.count("RuleEditorRow shown"), 2) << theme;
        EXPECT_EQ(objects.count("ChoicePicker shown"), 10) << theme;
        EXPECT_EQ(objects.count("RuleEndConfirmRow shown"), 1) << theme;
        const QStringList lines = QString::fromUtf8(read_file_bytes(folder.filePath("accessible.txt"))).split('\n');
        EXPECT_TRUE(lines.contains(QStringLiteral("text\tYOUR RULES\t\treadonly"))) << theme;
        const QImage pixels(folder.filePath(QStringLiteral("window.png")));
        ASSERT_FALSE(pixels.isNull());
        QSet<QRgb> colours;
        for (int y = 100; y < pixels.height(); y += 7)
            for (int x = 240; x < pixels.width(); x += 7) colours.insert(pixels.pixel(x, y));
        EXPECT_GT(colours.size(), 8) << theme;
    }
}


// The Startup page after the read on a PC where the stand-in lists nothing: no rows, the summary
// saying the system has no such list, no Windows' own offered, the note by mode; drawn in both
// schemes.
TEST(Probe, ShowsTheStartupPageEmptyState) {
    SKIP_UNDER_WINE("Wine's prefix lists its own services as starting with Windows");
    struct Case {
        QStringList args;
        const char* note;
    };
    const std::vector<Case> cases = {
        {{}, "text\tOff leaves it installed; the action log turns it back on.\t\treadonly"},
        {{"--startup-root", "Software\\VarnokeTest\\Probe"},
         "text\tTest mode: only entries under the test key can change.\t\treadonly"},
    };
    for (const Case& c : cases) {
        for (const char* theme : {"dark", "light"}) {
            QTemporaryDir folder;
            QTemporaryDir data;
            ASSERT_TRUE(folder.isValid() && data.isValid());
            const QStringList args = QStringList{"--page", "startup", "--theme", theme, "--data-dir", data.path(),
                                                 "--no-tray"} + c.args;
            const ProbeRun run = run_probe(folder.path(), args, 3);
            ASSERT_EQ(run.exit_code, 0) << run.error.toStdString();
            const QStringList lines = QString::fromUtf8(read_file_bytes(folder.filePath("accessible.txt"))).split('\n');
            for (const char* line : {c.note, "text\tThis system has no startup list that Varnoke reads.\t\treadonly",
                                     "list\t\t\t"})
                EXPECT_TRUE(lines.contains(QString::fromUtf8(line))) << line << " " << args.join(' ').toStdString();
            EXPECT_FALSE(std::any_of(lines.begin(), lines.end(), [](const QString& l) {
                return l.contains("Show Windows' own") && !l.endsWith(",invisible");
            })) << args.join(' ').toStdString();
            EXPECT_FALSE(std::any_of(lines.begin(), lines.end(),
                                     [](const QString& l) { return l.contains("Reading what starts by itself."); }));
            const QString objects = QString::fromUtf8(read_file_bytes(folder.filePath("objects.txt")));
            EXPECT_TRUE(objects.contains("StartupPage")) << args.join(' ').toStdString();
            EXPECT_FALSE(objects.contains("StartupEntryRow")) << args.join(' ').toStdString();
            const QImage pixels(folder.filePath(QStringLiteral("window.png")));
            ASSERT_FALSE(pixels.isNull());
            QSet<QRgb> colours;
            for (int y = 100; y < pixels.height(); y += 7)
                for (int x = 240; x < pixels.width(); x += 7) colours.insert(pixels.pixel(x, y));
            EXPECT_GT(colours.size(), 8) << args.join(' ').toStdString();
        }
    }
}

// The cursor stands at a scripted moment, 14 minutes back: the sampler records into the same
// history, and once a recorded minute closes (soon, on a slow machine) the newest point is the real
// apps', not the scripted ones. The files are written once the history's load has arrived.
TEST(Probe, ShowsTheHistoryViewFromTheDataFolder) {
    QTemporaryDir folder;
    QTemporaryDir data;
    write_scripted_history(data.path().toStdString());
    const ProbeRun run = run_probe(folder.path(),
                                   {"--page", "monitor", "--tab", "history", "--data-dir", data.path(), "--history-range",
                                    "day", "--history-app", "Text Editor", "--scrub", "0.99", "--metric", "memory"},
                                   1);
    ASSERT_EQ(run.exit_code, 0) << run.error.toStdString();
    const QStringList lines = QString::fromUtf8(read_file_bytes(folder.filePath("accessible.txt"))).split(QLatin1Char('\n'));
    for (const char* line : {"tab\tHistory\t\tselectable,selected", "tab\t24 hours\t\tselectable,selected",
                             "list item\tText Editor\t\tselectable,selected", "list item\tBackup Tool\t\tselectable",
                             "button\tShow the whole PC\t\t"})
        EXPECT_TRUE(lines.contains(QString::fromLatin1(line)))
            << line << "\nThe list items shown:\n" << lines.filter(QStringLiteral("list item\t")).join('\n').toStdString();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString& l) { return l.startsWith("text\tRunning at "); }));
    const auto tile = std::find_if(lines.begin(), lines.end(), [](const QString& l) { return l.startsWith("tab\tMemory, "); });
    ASSERT_NE(tile, lines.end());
    EXPECT_TRUE(tile->endsWith(QStringLiteral("\tselectable,selected"))) << tile->toStdString();
}

TEST(Probe, ShowsThisMachineOnTheSystemInfoPage) {
    struct Case {
        QStringList args;
        QString shown;  // the start of a line only that part has
    };
    const Case cases[] = {
        {{"--page", "system"}, "button\tProcessor: "},
        {{"--page", "system", "--tab", "processor"}, "text\tThis copy of Varnoke cannot read processor or board sensors."},
        {{"--page", "system", "--tab", "board"}, "text\tThis copy of Varnoke cannot read processor or board sensors."},
        {{"--page", "system", "--tab", "memory"}, "text\tIn use"},
    };
    // This build carries no sensor driver modules: the driver is neither offered nor asked for.
    const auto offers_driver = [](const QString& l) {
        return l.contains(QStringLiteral("Set up sensors")) || l.contains(QStringLiteral("sensor driver"));
    };
    for (const Case& c : cases) {
        QTemporaryDir folder;
        const ProbeRun run = run_probe(folder.path(), c.args, 0, 2);
        ASSERT_EQ(run.exit_code, 0) << run.error.toStdString();
        const QStringList lines = QString::fromUtf8(read_file_bytes(folder.filePath("accessible.txt"))).split(QLatin1Char('\n'));
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString& l) { return l.startsWith("tab list\tParts"); }));
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return l.startsWith(c.shown); }))
            << c.shown.toStdString() << "\n" << lines.join('\n').toStdString();
        EXPECT_LE(lines.filter(QStringLiteral("cannot read processor or board sensors")).size(), 1);
        EXPECT_FALSE(std::any_of(lines.begin(), lines.end(), offers_driver)) << lines.join('\n').toStdString();
    }
}

// --nerd shows the expert view under the page in both schemes, with its top rule.
TEST(Probe, ShowsTheExpertView) {
    struct Case {
        const char* theme;
        QRgb rule;
    };
    const Case cases[] = {{"dark", qRgb(0x1F, 0x28, 0x32)}, {"light", qRgb(0xE4, 0xDF, 0xD5)}};
    for (const Case& c : cases) {
        QTemporaryDir folder;
        QTemporaryDir data;
        ASSERT_TRUE(folder.isValid() && data.isValid());
        const QStringList args = {"--nerd", "--nerd-tab", "threads", "--nerd-filter", "cpu>20", "--page", "monitor",
                                  "--theme", c.theme, "--data-dir", data.path(), "--no-tray"};
        const ProbeRun run = run_probe(folder.path(), args, 2);
        ASSERT_EQ(run.exit_code, 0) << run.error.toStdString();
        const QStringList lines = QString::fromUtf8(read_file_bytes(folder.filePath("accessible.txt"))).split('\n');
        EXPECT_TRUE(lines.contains(QStringLiteral("text\tNerd out\t\treadonly"))) << c.theme;
        EXPECT_TRUE(lines.contains(QStringLiteral("text\tThis PC\t\treadonly"))) << c.theme;
        const QImage pixels(folder.filePath(QStringLiteral("window.png")));
        ASSERT_FALSE(pixels.isNull());
        // The default 800 px window: the 320 px panel's rule is its first line.
        const int rule_y = pixels.height() * (800 - 320) / 800;
        EXPECT_EQ(pixels.pixel(pixels.width() / 2, rule_y) & 0xFFFFFF, c.rule & 0xFFFFFF) << c.theme;
        QSet<QRgb> colours;
        for (int y = rule_y + 2; y < pixels.height(); y += 5)
            for (int x = 240; x < pixels.width(); x += 5) colours.insert(pixels.pixel(x, y));
        EXPECT_GT(colours.size(), 4) << c.theme;
    }
}

TEST(Probe, ShowsTheDiskAndNetworkPage) {
#ifdef _WIN32
    const QString month_note = "text\tWindows did not give its own count on this PC.";
#else
    const QString month_note = "text\tThis system keeps no count of each app's traffic of its own.";
#endif
    struct Case {
        QStringList args;
        QString tab;    // the selected tab's line
        QString shown;  // a line only that tab has
    };
    const Case cases[] = {
        {{"--page", "traffic", "--traffic-tab", "network", "--traffic-demo"}, "tab\tNetwork\t\tselectable,selected",
         "text\tCounting each app's traffic while this page is open."},
        {{"--page", "traffic", "--traffic-tab", "month", "--theme", "dark"}, "tab\tPast 30 days\t\tselectable,selected",
         month_note},
    };
    for (const Case& c : cases) {
        QTemporaryDir folder;
        const ProbeRun run = run_probe(folder.path(), c.args, 3);
        ASSERT_EQ(run.exit_code, 0) << run.error.toStdString();
        const QStringList lines = QString::fromUtf8(read_file_bytes(folder.filePath("accessible.txt"))).split(QLatin1Char('\n'));
        EXPECT_TRUE(lines.contains(QStringLiteral("tab\tDisk and network\t\tselectable,selected")));
        EXPECT_TRUE(lines.contains(c.tab)) << c.tab.toStdString();
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return l.startsWith(c.shown); }))
            << c.shown.toStdString();
        // Not blank: the picture holds more than the background's colour.
        const QImage pixels(folder.filePath("window.png"));
        ASSERT_FALSE(pixels.isNull());
        QSet<QRgb> colours;
        for (int y = 0; y < pixels.height(); y += 7)
            for (int x = 0; x < pixels.width(); x += 7) colours.insert(pixels.pixel(x, y));
        EXPECT_GT(colours.size(), 10);
    }
}

// Every page and Monitor tab drawn in each colour scheme: none blank, no two alike. The pictures
// stay in the build folder for a look.
TEST(Probe, DrawsEveryPageInBothSchemes) {
    const QStringList pages = {"processes", "now", "history", "disk-and-network", "rules", "action-log", "windows",
                               "startup", "system-info", "locked-files", "report", "settings", "about"};
    for (const char* theme : {"light", "dark"}) {
        SCOPED_TRACE(theme);
        const QString folder = QStringLiteral(VARNOKE_PROBE_PICTURES "/") + theme;
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder));
        QTemporaryDir data;
        ASSERT_TRUE(data.isValid());
        const ProbeRun run =
            run_probe(folder, {"--theme", theme, "--data-dir", data.path(), "--no-tray"}, 2, 0, true);
        ASSERT_EQ(run.exit_code, 0) << run.error.toStdString();
        expect_page_pictures_drawn(folder, pages);
    }
}

// Before any sample the window already shows what the command line asked for.
TEST(Probe, StartsWithTheCommandLinesValues) {
    struct Case {
        QStringList args;
        // global, property, value as contract.json gives it
        std::vector<std::tuple<QString, QString, QJsonValue>> values;
    };
    const std::vector<Case> cases = {
        {{},
         {{"MainWindow", "current_page", 0},
          {"MainWindow", "monitor_tab", 0},
          {"MainWindow", "search_text", ""},
          {"MainWindow", "sort_column", 0},
          {"MainWindow", "traffic_view", 0},
          {"MainWindow", "history_span", 0},
          {"ChartsPageData", "metric", 0},
          {"SummaryPageData", "section", "summary"}}},
        {{"--page", "settings", "--search", "note pad", "--sort", "memory"},
         {{"MainWindow", "current_page", 10},
          {"MainWindow", "search_text", "note pad"},
          {"MainWindow", "sort_column", 2},
          {"MainWindow", "sort_descending", true}}},
        {{"--page", "monitor", "--tab", "history", "--history-range", "week"},
         {{"MainWindow", "current_page", 1}, {"MainWindow", "monitor_tab", 2}, {"MainWindow", "history_span", 2}}},
        {{"--tab", "disk", "--traffic-tab", "month"},
         {{"MainWindow", "current_page", 2}, {"MainWindow", "monitor_tab", 3}, {"MainWindow", "traffic_view", 2}}},
        {{"--tab", "now", "--metric", "network", "--theme", "light"},
         {{"MainWindow", "current_page", 12},
          {"MainWindow", "monitor_tab", 1},
          {"ChartsPageData", "metric", 4},
          {"ColorSchemeData", "color_scheme", 2}}},
        {{"--page", "hardware", "--tab", "gpu"}, {{"MainWindow", "current_page", 7}, {"SummaryPageData", "section", "graphics"}}},
        // A part counts only on the System info page; a tab that is no page's leaves the default.
        {{"--page", "rules", "--tab", "memory"}, {{"MainWindow", "current_page", 3}, {"SummaryPageData", "section", "summary"}}},
        {{"--tab", "sideways"}, {{"MainWindow", "current_page", 0}}},
        // "--page" takes the next word, which is no page name; the search still has its word.
        {{"--page", "--search", "word"}, {{"MainWindow", "current_page", 0}, {"MainWindow", "search_text", "word"}}},
    };
    for (const Case& c : cases) {
        QTemporaryDir folder;
        QTemporaryDir data;
        ASSERT_TRUE(folder.isValid() && data.isValid());
        const QStringList args = c.args + QStringList{"--data-dir", data.path(), "--no-tray"};
        const ProbeRun run = run_probe(folder.path(), args);
        ASSERT_EQ(run.exit_code, 0) << run.error.toStdString();
        const QJsonObject globals =
            QJsonDocument::fromJson(read_file_bytes(folder.filePath("contract.json"))).object()["globals"].toObject();
        for (const auto& [global, property, value] : c.values)
            EXPECT_EQ(globals[global]["properties"][property]["value"], value)
                << args.join(' ').toStdString() << ": " << property.toStdString();
        // Without administrator rights the header says what Windows hides.
        EXPECT_EQ(globals["MainWindow"]["properties"]["admin_note"]["value"].toString().isEmpty(), is_elevated());
    }
}
