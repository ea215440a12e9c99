/*
 * Holds the app's chosen scheme and the window's reported scheme, and emits each notify signal
 * only for the properties whose value moved.
 */
#include "window/shared/color_scheme_data.h"

namespace {

bool is_scheme(int scheme) { return scheme >= 0 && scheme <= 2; }

}  // namespace

void ColorSchemeData::set_color_scheme(int scheme) {
    if (!is_scheme(scheme) || !writable()) return;
    chosen_ = true;
    update(scheme, reported_);
}

void ColorSchemeData::set_reported_scheme(int scheme) {
    if (!is_scheme(scheme)) return;
    // After the app has chosen, only reported_ moves here, so dark can change while color_scheme
    // stays put.
    update(chosen_ ? color_scheme_ : scheme, scheme);
}

void ColorSchemeData::update(int color_scheme, int reported) {
    if (!writable()) return;
    const bool was_dark = dark();
    const bool scheme_changed = color_scheme != color_scheme_;
    const bool was_scheme_dark = color_scheme_ == 1;
    color_scheme_ = color_scheme;
    reported_ = reported;
    if (scheme_changed) emit color_schemeChanged();
    if (dark() != was_dark) emit darkChanged();
    // The colours test color_scheme_ alone. A reported 1 while color_scheme_ is 0 flips dark but
    // leaves both colours unchanged.
    if ((color_scheme_ == 1) != was_scheme_dark) {
        emit foregroundChanged();
        emit backgroundChanged();
    }
}
