// The probe starts the window from outside and writes what it shows.

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QJsonDocument read_json(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll());
}

}  // namespace

TEST(Probe, WritesPixelsStateAndAccessibleTree) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VARNOKE_PROBE_OUT"), folder.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    probe.setProcessEnvironment(environment);
    probe.start(QStringLiteral(VARNOKE_PROBE), {QStringLiteral("--theme"), QStringLiteral("dark")});
    ASSERT_TRUE(probe.waitForFinished(30'000));
    EXPECT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();

    const QImage pixels(folder.filePath(QStringLiteral("window.png")));
    ASSERT_FALSE(pixels.isNull());
    EXPECT_EQ(pixels.pixelColor(5, 5), QColor("#0E1318"));
    QSet<QRgb> colours;
    for (int y = 0; y < pixels.height(); y += 2) {
        for (int x = 0; x < pixels.width(); x += 2) colours.insert(pixels.pixel(x, y));
    }
    EXPECT_GT(colours.size(), 2);  // the text is drawn on the background

    const QJsonObject state = read_json(folder.filePath(QStringLiteral("state.json"))).object();
    EXPECT_EQ(state["MainWindow"]["app_name"].toString(), "Varnoke");
    EXPECT_EQ(state["MainWindow"]["history_spans"].toArray().size(), 4);
    EXPECT_EQ(state["MainWindow"]["process_detail"]["verdict_word"].toString(), "");
    EXPECT_EQ(state["ColorSchemeData"]["color_scheme"].toInt(), 1);
    EXPECT_EQ(state["ThemeData"]["text"].toString(), "#FFECEFF3");
    EXPECT_EQ(state["SummaryPageData"]["section"].toString(), "summary");
    EXPECT_TRUE(state["warnings"].toArray().isEmpty());

    bool name_found = false;
    for (const QJsonValue& node : read_json(folder.filePath(QStringLiteral("accessibility.json"))).array()) {
        name_found |= node["role"].toString() == "StaticText" && node["name"].toString() == "Varnoke";
    }
    EXPECT_TRUE(name_found);
}
