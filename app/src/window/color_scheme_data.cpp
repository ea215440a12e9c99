/*
 * Holds the window's colour scheme: the reported scheme is followed until the app picks dark or
 * light, and after that the pick stays. Each change emits the matching signals.
 */
#include "window/color_scheme_data.h"

void ColorSchemeData::set_color_scheme(int scheme) {
    if ((scheme != 1 && scheme != 2) || !writable()) return;
    chosen_ = true;
    apply(scheme);
}

void ColorSchemeData::set_reported_scheme(int scheme) {
    if (!chosen_) apply(scheme);
}

void ColorSchemeData::apply(int scheme) {
    const bool was_dark = dark();
    if (!store(color_scheme_, scheme)) return;
    emit color_schemeChanged();
    // The derived signals fire only when darkness flips; for example 0 to 2 changes color_scheme
    // but stays light, so only color_schemeChanged fires.
    if (dark() != was_dark) {
        emit darkChanged();
        emit foregroundChanged();
        emit backgroundChanged();
    }
}
