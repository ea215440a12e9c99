#pragma once
// Test helper: waits for a condition the test checks instead of for a fixed time. The bound is
// generous, as a loaded machine or Wine may take many times longer than an idle PC; a condition
// that holds ends the wait at once.

#include <chrono>
#include <thread>

inline constexpr std::chrono::seconds generous_wait{60};

// Polls condition every 10 ms until it holds or bound has passed; whether it held.
template <class Condition>
bool wait_until(Condition condition, std::chrono::steady_clock::duration bound = generous_wait) {
    const auto give_up = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > give_up) return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}
