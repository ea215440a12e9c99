#pragma once

#include <QString>
#include <QStringList>

// The families the window draws its glyphs from; Windows has them.
QStringList glyph_families();

// Where none of those families is installed (Linux, Wine), registers the program's own small
// glyph font and makes each family resolve to it. Returns the family the glyphs then come from:
// the stand-in's name, or an empty string when Windows' own fonts are there.
QString use_glyph_stand_in();
