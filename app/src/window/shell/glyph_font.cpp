/*
 * Picks the glyph source once per run: an installed family from glyph_families() leaves Qt's font
 * lookup alone, otherwise the bundled font is registered and every listed family is substituted to
 * it.
 */
#include "window/shell/glyph_font.h"

#include <QFont>
#include <QFontDatabase>

QStringList glyph_families() {
    return {QStringLiteral("Segoe MDL2 Assets"), QStringLiteral("Segoe Fluent Icons")};
}

QString use_glyph_stand_in() {
    static const QString stand_in = [] {
        const QStringList installed = QFontDatabase::families();
        for (const QString& family : glyph_families()) {
            if (installed.contains(family, Qt::CaseInsensitive)) return QString();
        }
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/varnoke-glyphs.ttf"));
        const QStringList added = QFontDatabase::applicationFontFamilies(id);
        // An empty result also comes back when the resource font cannot be added; no substitution
        // is made then.
        if (added.isEmpty()) return QString();
        for (const QString& family : glyph_families()) QFont::insertSubstitution(family, added.first());
        return added.first();
    }();
    return stand_in;
}
