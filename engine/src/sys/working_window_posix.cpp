#include "sys/working_window.h"

struct WorkingWindow::Native {};

WorkingWindow::WorkingWindow(std::string_view) {}

WorkingWindow::~WorkingWindow() = default;
