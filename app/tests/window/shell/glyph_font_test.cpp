// Every glyph the window's QML draws exists in the font the window draws it with, on every
// platform: Windows' own icon fonts where installed, the program's stand-in elsewhere.

#include <QDirIterator>
#include <QFile>
#include <QFontDatabase>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRawFont>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <set>

#include "window/shell/glyph_font.h"
#include "window/shell/ui_globals_holder.h"
#include "window/shell/window_setup.h"

namespace {

// The private-use code points the QML writes as "\uXXXX" (the icon fonts' range).
std::set<char32_t> glyphs_in_qml() {
    std::set<char32_t> found;
    const QRegularExpression escape(QStringLiteral(R"(\\u([eE][0-9a-fA-F]{3}))"));
    QDirIterator files(QStringLiteral(VARNOKE_UI_DIR), {QStringLiteral("*.qml"), QStringLiteral("*.js")},
                       QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        // An unreadable file is skipped without error; the size check in the first test catches a
        // scan that found nothing.
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QString text = QString::fromUtf8(file.readAll());
        for (const QRegularExpressionMatch& match : escape.globalMatch(text)) {
            // Parsed in base 16, "E123" becomes 0xE123; the set drops repeats, so each code point
            // is tested once per family.
            found.insert(match.captured(1).toUInt(nullptr, 16));
        }
    }
    return found;
}

// Formats a code point for failure messages, for example 0xE123 as "E123" after "U+".
std::string hex(char32_t point) { return QString::number(point, 16).toUpper().toStdString(); }

// Pre-order walk that includes the starting item itself, so the window's content item is checked
// too.
void collect_items(QQuickItem* item, std::vector<QQuickItem*>& out) {
    out.push_back(item);
    for (QQuickItem* child : item->childItems()) collect_items(child, out);
}

}  // namespace

TEST(GlyphFont, EveryGlyphTheQmlUsesIsInEachIconFamily) {
    QQmlApplicationEngine engine;
    UiGlobalsHolder holder;
    // The asserted load stops the test before any font is examined if the window does not load.
    ASSERT_NE(load_main_window(engine, holder), nullptr);

    const std::set<char32_t> glyphs = glyphs_in_qml();
    ASSERT_GE(glyphs.size(), 15u) << "the scan found too few glyphs: is VARNOKE_UI_DIR right?";
    for (const QString& family : glyph_families()) {
        // fromFont resolves the family to the font actually used, which can be a substitute; the
        // failure message prints that font's name for this reason.
        const QRawFont font = QRawFont::fromFont(QFont(family));
        ASSERT_TRUE(font.isValid()) << family.toStdString();
        for (const char32_t point : glyphs) {
            // EXPECT rather than ASSERT, so every missing glyph in every family is reported in one
            // run.
            EXPECT_TRUE(font.supportsCharacter(point))
                << family.toStdString() << " (drawn from " << font.familyName().toStdString() << ") has no U+" << hex(point);
        }
    }
}

TEST(GlyphFont, StandInOnlyWhereWindowsFontsAreMissing) {
    const QString stand_in = use_glyph_stand_in();
    bool installed = false;
    for (const QString& family : glyph_families()) {
        // Set when any one of the families is installed, matched without regard to case.
        installed = installed || QFontDatabase::families().contains(family, Qt::CaseInsensitive);
    }
    if (installed) {
        EXPECT_TRUE(stand_in.isEmpty());
        return;
    }
    EXPECT_EQ(stand_in, QStringLiteral("Varnoke Glyphs"));
    for (const QString& family : glyph_families()) {
        EXPECT_EQ(QRawFont::fromFont(QFont(family)).familyName().compare(stand_in, Qt::CaseInsensitive), 0)
            << family.toStdString();
    }
}

TEST(GlyphFont, GlyphTextsOnTheOpenWindowDraw) {
    QQmlApplicationEngine engine;
    UiGlobalsHolder holder;
    QQuickWindow* window = load_main_window(engine, holder);
    ASSERT_NE(window, nullptr);
    std::vector<QQuickItem*> items;
    collect_items(window->contentItem(), items);
    int checked = 0;
    for (QQuickItem* item : items) {
        if (!item->inherits("QQuickText")) continue;
        const QFont font = item->property("font").value<QFont>();
        // An exact, case-sensitive family match, so texts drawn in any other font are skipped.
        if (!glyph_families().contains(font.family())) continue;
        const QRawFont raw = QRawFont::fromFont(font);
        // toUcs4 turns surrogate pairs into single code points, so each drawn character is checked
        // once.
        for (const char32_t point : item->property("text").toString().toUcs4()) {
            ++checked;
            EXPECT_TRUE(raw.supportsCharacter(point)) << item->objectName().toStdString() << " U+" << hex(point);
        }
    }
    // Fails when no glyph text was found, which would otherwise let the loop pass with nothing
    // checked.
    EXPECT_GT(checked, 0);
}
