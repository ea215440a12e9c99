#pragma once
// Small conversions the pages' glue shares.

#include <QColor>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <string>

#include "base/times.h"
#include "sys/clock.h"

// An engine text (UTF-8) as a QString.
inline QString qtext(const std::string& text) { return QString::fromStdString(text); }

// Seconds since 1970 now; 0 on a clock set before 1970.
inline uint64_t unix_seconds_now() {
    return static_cast<uint64_t>(std::max<int64_t>(file_time_to_unix_seconds(file_time_now()), 0));
}

// A colour as the chart painters take it: red in the low byte, then green, then blue.
inline uint32_t packed_rgb(const QColor& colour) {
    return static_cast<uint32_t>(colour.red()) | static_cast<uint32_t>(colour.green()) << 8 |
           static_cast<uint32_t>(colour.blue()) << 16;
}
