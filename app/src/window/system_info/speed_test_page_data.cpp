#include "window/system_info/speed_test_page_data.h"

#include <algorithm>
#include <cmath>

void SpeedTestPageData::set_progress(double value) {
    // A fraction that is not a number shows as no progress.
    value = std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0);
    if (store(progress_, value)) emit progressChanged();
}
