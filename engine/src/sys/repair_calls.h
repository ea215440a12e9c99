#pragma once
// The Windows calls of the expert view's repairs: the shell window's process, ending it, the
// audio service's control, and the graphics driver's reset keys. Linux has none of these: no
// shell window, nothing is ended, no service manager, no keys are sent.

#include <cstdint>
#include <memory>
#include <optional>

#include "base/result.h"

// The process of the shell's window (the taskbar); 0 when there is none.
uint32_t shell_window_pid();

// Opens the process to end it, ends it with exit code 1 and waits for it at most `wait_ms`;
// false when it could not be opened or ended.
bool end_process_and_wait(uint32_t pid, uint32_t wait_ms);

// "{Windows}\explorer.exe" started again in the Windows folder; the error's code is Windows'.
Result<uint32_t> start_explorer_again();

// Win+Ctrl+Shift+B down and up in one SendInput call; false unless all eight went in.
bool send_graphics_reset_keys();

enum class ServiceOpening : uint8_t { Opened, NoManager, Denied, NotFound };

struct ServiceHandles;

// The audio service ("Audiosrv") opened for stop, start and status query; closed when it goes.
class AudioService {
public:
    AudioService();
    AudioService(AudioService&&) noexcept;
    AudioService& operator=(AudioService&&) noexcept;
    ~AudioService();

    ServiceOpening opening() const { return opening_; }
    // Asks it to stop; whether its status then says stopped (queried again when the request failed).
    bool stop();
    // Whether it is stopped; none when the status cannot be read.
    std::optional<bool> stopped();
    bool start();
    bool running();

private:
    ServiceOpening opening_ = ServiceOpening::NoManager;
    std::unique_ptr<ServiceHandles> handles_;
};
