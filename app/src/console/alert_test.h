#pragma once
// The "--alert-test" console mode: shows one notification balloon so that a user can see
// whether Windows lets it through.

#include <chrono>

// Shows the test balloon, keeps it up for `shown`, then prints what happened. Always gives 0.
int run_alert_test(std::chrono::milliseconds shown = std::chrono::seconds(8));
