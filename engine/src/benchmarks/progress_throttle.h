#pragma once
// A running test's progress reaches the window at most four times a second.

#include <optional>

// Passes a report on, but not sooner than 250 ms after the last one passed on.
class ProgressThrottle {
public:
    bool due(double now_seconds) {
        if (last_ && now_seconds - *last_ < 0.25) return false;
        last_ = now_seconds;
        return true;
    }

private:
    std::optional<double> last_;
};
