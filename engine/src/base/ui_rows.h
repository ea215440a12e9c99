#pragma once
// The row records that the page models build and the window's lists show. Plain values with
// field-wise equality, so a list rewrites only the rows that changed.

#include <cstdint>
#include <string>

// ---- WindowRow: one row of the Windows page ----
struct WindowRow {
    std::string subtitle;  // program name, " · ", state sentence; empty on heading and detail rows
    std::string initial;   // shown in place of a missing icon
    std::string key;       // the window handle as signed decimal text; empty on heading rows
    std::string badge1;    // the first state word, or empty
    std::string badge2;    // the second state word, or empty
    std::string title;     // the window title; on a heading row the group title
    std::string icon;      // the icon key: the app line's lower-cased program path; empty for none
    int32_t kind = 0;      // 0 group heading, 1 window, 2 detail row under the selected window
    bool has_icon = false;
    bool badge1_alert = false;
    bool badge2_alert = false;
    bool minimised_or_hidden = false;
    bool selected = false;

    bool operator==(const WindowRow&) const = default;
};

// ---- RowAction: one button of a row or panel ----
struct RowAction {
    std::string label;
    int32_t code = 0;  // handed to the handler when the button is pressed
    bool suggested = false;

    bool operator==(const RowAction&) const = default;
};
