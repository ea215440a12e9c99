#pragma once
// A small window that says a program without a main window is at work (the setup), shown at
// once and kept up on a thread of its own until the object goes. Nothing on Linux.

#include <memory>
#include <string_view>

class WorkingWindow {
public:
    // Shows a window titled "Varnoke" with this line of text.
    explicit WorkingWindow(std::string_view text);
    ~WorkingWindow();
    WorkingWindow(const WorkingWindow&) = delete;
    WorkingWindow& operator=(const WorkingWindow&) = delete;

    struct Native;

private:
    std::unique_ptr<Native> native_;
};
