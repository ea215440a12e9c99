import QtQuick
import Varnoke

// A small rounded mark in a category's colour; the host sizes and places it.
Rectangle {
    objectName: "CategoryMark"
    property int category: 0
    radius: 2
    color: ColorSchemeData.color_scheme, CategoryPalette.category_color(category)
    Accessible.ignored: true
}
