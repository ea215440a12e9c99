#!/usr/bin/python3
"""Builds the window's stand-in glyph font from Debian's icon font.

Windows draws the window's glyphs from its own icon font; elsewhere that font is absent, so
the window registers this small font in its place. Each code point the window uses maps to
the icon of the same meaning.

usage: glyph-font.py <icon font .ttf> <its .css> <output .ttf>
"""
import re
import sys

import logging

from fontTools import subset
from fontTools.ttLib import TTFont

FAMILY = "Varnoke Glyphs"

# code point the window draws -> icon of the same meaning in the source font
GLYPHS = {
    0xE70D: "chevron-down",
    0xE70E: "chevron-up",
    0xE711: "close",
    0xE713: "settings",
    0xE71C: "filter-outline",
    0xE721: "magnify",
    0xE72E: "lock-outline",
    0xE737: "window-restore",
    0xE76C: "chevron-right",
    0xE774: "web",
    0xE7C1: "flag-outline",
    0xE7E8: "power",
    0xE8A5: "file-outline",
    0xE8B0: "cursor-default-outline",
    0xE8FD: "format-list-bulleted",
    0xE943: "code-tags",
    0xE946: "information-outline",
    0xE950: "chip",
    0xE9D9: "pulse",
    0xE9F9: "file-chart",
}


def icon_code_points(css_text):
    found = {}
    for name, code in re.findall(r'\.mdi-([a-z0-9-]+)::?before\s*\{\s*content:\s*"\\([0-9A-Fa-f]+)"', css_text):
        found[name] = int(code, 16)
    return found


def main(source, css, output):
    logging.getLogger("fontTools").setLevel(logging.ERROR)
    with open(css, encoding="utf-8") as f:
        codes = icon_code_points(f.read())
    font = TTFont(source)
    best = font.getBestCmap()
    wanted = {}
    for point, name in GLYPHS.items():
        if name not in codes or codes[name] not in best:
            sys.exit(f"glyph-font.py: the icon font has no '{name}'")
        wanted[point] = best[codes[name]]

    options = subset.Options()
    options.name_IDs = []
    options.layout_features = []
    options.notdef_outline = True
    subsetter = subset.Subsetter(options)
    subsetter.populate(glyphs=sorted(set(wanted.values())))
    subsetter.subset(font)

    cmap = font["cmap"]
    cmap.tables = [t for t in cmap.tables if t.format == 4]
    for table in cmap.tables:
        table.cmap = dict(wanted)
    names = font["name"]
    names.names = []
    for record_id, text in ((1, FAMILY), (2, "Regular"), (3, FAMILY), (4, FAMILY), (6, FAMILY.replace(" ", ""))):
        names.setName(text, record_id, 3, 1, 0x409)
    font.recalcTimestamp = False
    font.save(output)


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    main(*sys.argv[1:])
