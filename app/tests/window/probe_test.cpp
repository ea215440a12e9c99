// The probe starts the window from outside and writes what it shows.

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

#include "actions/rules.h"

namespace {

struct ProbeRun {
    int exit_code = -1;
    QString error;
};

ProbeRun run_probe(const QString& folder, const QStringList& args, int samples = 0) {
    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("VARNOKE_PROBE_DIR"));
    if (!folder.isNull()) environment.insert(QStringLiteral("VARNOKE_PROBE_DIR"), folder);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.remove(QStringLiteral("VARNOKE_PROBE_SAMPLES"));
    if (samples > 0) environment.insert(QStringLiteral("VARNOKE_PROBE_SAMPLES"), QString::number(samples));
    probe.setProcessEnvironment(environment);
    probe.start(QStringLiteral(VARNOKE_PROBE), args);
    if (!probe.waitForFinished(90'000)) return {};
    return {probe.exitCode(), QString::fromUtf8(probe.readAllStandardError())};
}

QByteArray read_file(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

TEST(Probe, WritesContractObjectsAccessibleTreeAndPixels) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const ProbeRun run = run_probe(folder.path(), {QStringLiteral("--theme"), QStringLiteral("dark")});
    ASSERT_EQ(run.exit_code, 0) << run.error.toStdString();

    const QJsonObject contract = QJsonDocument::fromJson(read_file(folder.filePath("contract.json"))).object();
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

    EXPECT_TRUE(QString::fromUtf8(read_file(folder.filePath("objects.txt"))).split('\n').contains("appName shown"));
    EXPECT_TRUE(QString::fromUtf8(read_file(folder.filePath("accessible.txt"))).split('\n').contains("text\tVarnoke\t\treadonly"));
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
            const QStringList lines = QString::fromUtf8(read_file(folder.filePath("accessible.txt"))).split('\n');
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
        const QStringList lines = QString::fromUtf8(read_file(folder.filePath("accessible.txt"))).split(QLatin1Char('\n'));
        EXPECT_TRUE(lines.contains(QStringLiteral("tab\tNow\t\tselectable,selected")));
        const auto tile = std::find_if(lines.begin(), lines.end(), [&](const QString& l) { return l.startsWith(c.chosen_tile); });
        ASSERT_NE(tile, lines.end()) << c.chosen_tile.toStdString();
        EXPECT_TRUE(tile->endsWith(QStringLiteral("\tselectable,selected"))) << tile->toStdString();
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return l.startsWith(c.shown); }))
            << c.shown.toStdString();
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
        const QStringList objects = QString::fromUtf8(read_file(folder.filePath("objects.txt"))).split('\n');
        EXPECT_EQ(objects.count("RuleEditorRow shown"), 2) << theme;
        EXPECT_EQ(objects.count("ChoicePicker shown"), 10) << theme;
        EXPECT_EQ(objects.count("RuleEndConfirmRow shown"), 1) << theme;
        const QStringList lines = QString::fromUtf8(read_file(folder.filePath("accessible.txt"))).split('\n');
        EXPECT_TRUE(lines.contains(QStringLiteral("text\tYOUR RULES\t\treadonly"))) << theme;
        const QImage pixels(folder.filePath(QStringLiteral("window.png")));
        ASSERT_FALSE(pixels.isNull());
        QSet<QRgb> colours;
        for (int y = 100; y < pixels.height(); y += 7)
            for (int x = 240; x < pixels.width(); x += 7) colours.insert(pixels.pixel(x, y));
        EXPECT_GT(colours.size(), 8) << theme;
    }
}
