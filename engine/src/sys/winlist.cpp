// The plain geometry of the window list, built in both trees so it is tested natively.
#include "sys/winlist.h"

#include <algorithm>
#include <limits>

namespace {

int32_t clamped(int64_t value) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

}  // namespace

ScreenRect title_bar_strip(const ScreenRect& w) {
    const int64_t left = int64_t{w.left};
    return {clamped(left + 8), w.top, clamped(std::max(int64_t{w.right} - 8, left + 9)), clamped(int64_t{w.top} + 24)};
}

ScreenRect centred_on_work_area(const ScreenRect& window, const ScreenRect& work) {
    const int64_t work_width = int64_t{work.right} - work.left;
    const int64_t work_height = int64_t{work.bottom} - work.top;
    const int64_t width = int64_t{window.right} - window.left;
    const int64_t height = int64_t{window.bottom} - window.top;
    const int64_t new_width = width > 0 && width <= work_width ? width : work_width * 3 / 4;
    const int64_t new_height = height > 0 && height <= work_height ? height : work_height * 3 / 4;
    const int64_t left = work.left + (work_width - new_width) / 2;
    const int64_t top = work.top + (work_height - new_height) / 2;
    return {clamped(left), clamped(top), clamped(left + new_width), clamped(top + new_height)};
}
