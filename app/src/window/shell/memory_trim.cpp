/*
 * Turns View::memory_trim calls into a debounced trim: each call restarts one single-shot 1.5 s
 * timer, whose timeout trims the working set only when memory_trim_due allows it from the last
 * trim's time.
 */
#include "window/shell/memory_trim.h"

#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>

#include "settings/tray.h"
#include "sys/tray.h"
#include "window/shell/view.h"

void schedule_memory_trim(View& view) {
    if (view.memory_trim) view.memory_trim();
}

std::function<void()> make_memory_trim() {
    struct Trim {
        QTimer timer;
        std::optional<std::chrono::steady_clock::time_point> last;
    };
    auto trim = std::make_shared<Trim>();
    trim->timer.setSingleShot(true);
    trim->timer.setInterval(1500);
    // The raw pointer is enough: the timer is part of the same Trim, so the connection ends with
    // it.
    QObject::connect(&trim->timer, &QTimer::timeout, [state = trim.get()] {
        const auto now = std::chrono::steady_clock::now();
        if (!memory_trim_due(state->last, now)) return;
        state->last = now;
        trim_working_set();
    });
    return [trim] { trim->timer.start(); };
}
