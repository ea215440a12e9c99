/*
 * Lists every theme value with its name and its text in the dark and the light scheme, as one
 * inline constant array of string rows. Being an inline variable, the array has a single
 * definition however many files include the header, and its row order is the same as the property
 * order that ThemeData's own test expects.
 */
#pragma once
// ThemeData's 54 values in their order, in both schemes.

struct ThemeValue {
    // Matches a ThemeData property name, e.g. "accent".
    const char* name;
    // Text in the dark scheme; colours here carry no alpha part, so "#6AA7FF" is what the tests'
    // hex() shows as "#FF6AA7FF".
    const char* dark;
    // Text in the light scheme; rows tied to one scheme, such as accent_dark_scheme, and shared
    // rows, such as the fonts and the ink colours, repeat the dark text.
    const char* light;
};

// Colours as #RRGGBB, the flag as true or false, fonts
// by family (the icon font as it is without Windows' fonts).
// clang-format off
inline const ThemeValue theme_values[] = {
    {"accent", "#6AA7FF", "#2C6BE0"}, {"accent_dark_scheme", "#6AA7FF", "#6AA7FF"},
    {"accent_strong_dark_scheme", "#82B6FF", "#82B6FF"}, {"accent_light_scheme", "#2C6BE0", "#2C6BE0"},
    {"accent_strong_light_scheme", "#245EC8", "#245EC8"}, {"accent_strong", "#82B6FF", "#245EC8"},
    {"shade_a", "#222C37", "#E6E1D6"}, {"danger", "#EF7070", "#C83737"},
    {"window_background", "#0E1318", "#F4F2EC"}, {"shade_b", "#1B232C", "#EFEBE3"},
    {"control_off", "#2A3541", "#D8D2C5"}, {"shade_c", "#242E39", "#E5E0D5"},
    {"chart_background", "#0E1318", "#F4F2EC"}, {"border", "#222C37", "#E2DDD2"},
    {"chart_shade_strong", "#2C3845", "#CFC9BC"}, {"chart_shade_soft", "#1F2A35", "#E8E3D8"},
    {"dark", "true", "false"}, {"orange", "#E9A46A", "#C0631E"},
    {"display_font", "Segoe UI Variable Display", "Segoe UI Variable Display"},
    {"panel_background", "#1F2832", "#E4DFD5"}, {"text_font", "Segoe UI", "Segoe UI"},
    {"contrast", "#FFFFFF", "#000000"}, {"success", "#5CC28A", "#1E8A52"},
    {"teal", "#4CC9A4", "#11876A"}, {"hover_background", "#1A222B", "#EBE7DE"},
    {"icon_font", "Segoe MDL2 Assets", "Segoe MDL2 Assets"}, {"ink_dark", "#18212C", "#18212C"},
    {"ink_light", "#FFFFFF", "#FFFFFF"}, {"purple", "#B592F5", "#7A4DD8"},
    {"grey", "#78828E", "#7D8590"}, {"pink", "#E88FBC", "#B23C78"},
    {"text_on_accent", "#0C1420", "#FFFFFF"}, {"shade_d", "#222C37", "#E8E4DA"},
    {"sidebar_background", "#162130", "#2E4760"}, {"sidebar_fill_strong", "#253549", "#45607C"},
    {"sidebar_fill_soft", "#1E2B3B", "#37526D"}, {"sidebar_text_strong", "#FFFDF7", "#FFFDF7"},
    {"sidebar_text", "#A9B6C4", "#C3CCD6"}, {"sidebar_shade", "#0F1823", "#233A51"},
    {"shade_e", "#2A3542", "#FFFDF8"}, {"shade_f", "#0F151B", "#E8E4DA"},
    {"highlight_background", "#1E2935", "#E2E8EF"}, {"series_1", "#3987E5", "#2A78D6"},
    {"series_2", "#D95926", "#EB6834"}, {"series_3", "#199E70", "#1BAF7A"},
    {"series_4", "#C98500", "#EDA100"}, {"series_5", "#3D4957", "#C4BFB3"},
    {"text", "#ECEFF3", "#18212C"}, {"text_secondary", "#AAB4C0", "#465260"},
    {"text_muted", "#8B95A1", "#5E6772"}, {"tint_blue", "#2B4766", "#C9D8EA"},
    {"shade_g", "#222C37", "#E7E3D9"}, {"amber", "#C98500", "#EDA100"},
    {"warning", "#E0B050", "#8F5D00"},
};
// clang-format on
