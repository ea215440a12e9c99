#include "sys/console.h"

#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "sys/win.h"

#include <shellapi.h>

std::vector<std::string> program_arguments(int, char**) {
    std::vector<std::string> args;
    int count = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!argv) return args;
    for (int i = 1; i < count; ++i) args.push_back(from_wide(argv[i]));
    LocalFree(argv);
    return args;
}

namespace {

StreamKind stream_kind(HANDLE handle) {
    if (!handle || handle == INVALID_HANDLE_VALUE) return StreamKind::None;
    switch (GetFileType(handle)) {
        case FILE_TYPE_DISK: return StreamKind::File;
        case FILE_TYPE_PIPE: return StreamKind::Pipe;
        case FILE_TYPE_CHAR: {
            DWORD mode = 0;
            return GetConsoleMode(handle, &mode) ? StreamKind::Console : StreamKind::Device;
        }
        default: return StreamKind::None;
    }
}

// The stream as it was before attaching: its handle's kind and whether the C runtime gave it a
// descriptor (it gives -2 to a stream with nowhere to go).
struct StreamStart {
    StreamKind kind;
    bool runtime_descriptor;
};

StreamStart stream_start(DWORD which, FILE* stream) {
    return {stream_kind(GetStdHandle(which)), _fileno(stream) >= 0};
}

void reopen_if_needed(const StreamStart& start, bool attached, FILE* stream) {
    if (!reopen_on_console(start.kind, start.runtime_descriptor, attached)) return;
    FILE* ignored = nullptr;
    freopen_s(&ignored, "CONOUT$", "w", stream);
}

}  // namespace

void attach_parent_console() {
    const StreamStart out = stream_start(STD_OUTPUT_HANDLE, stdout);
    const StreamStart err = stream_start(STD_ERROR_HANDLE, stderr);
    const bool attached = AttachConsole(ATTACH_PARENT_PROCESS) != FALSE;
    reopen_if_needed(out, attached, stdout);
    reopen_if_needed(err, attached, stderr);
}

bool standard_output_failed() {
    // The C runtime gives a stream with nowhere to go no descriptor.
    if (_fileno(stdout) < 0) return false;
    return std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
}

namespace {

// The console output code page before the program set UTF-8; 0 when there is none to put back.
std::atomic<UINT> earlier_output_code_page{0};

BOOL WINAPI restore_on_console_event(DWORD event) {
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) restore_console_output();
    return FALSE;  // the default handler still ends the program
}

void restore_at_exit() { restore_console_output(); }

}  // namespace

void prepare_console_output() {
    DWORD mode = 0;
    const UINT earlier = GetConsoleOutputCP();
    if (GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) && earlier != 0 && earlier != CP_UTF8 &&
        SetConsoleOutputCP(CP_UTF8)) {
        if (earlier_output_code_page.exchange(earlier) == 0) {
            std::atexit(restore_at_exit);
            SetConsoleCtrlHandler(restore_on_console_event, TRUE);
        }
    }
    // Lines end in a line feed alone, also when the output goes to a file or a pipe.
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
}

void restore_console_output() {
    if (const UINT earlier = earlier_output_code_page.exchange(0)) SetConsoleOutputCP(earlier);
}

namespace {

// Set by a Ctrl+C or Ctrl+Break that came during the hold.
std::atomic<bool> stop_held{false};
// Set while no hold lives; a console close waits for it.
HANDLE hold_ended() {
    static const HANDLE event = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    return event;
}

BOOL WINAPI hold_console_event(DWORD event) {
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
        stop_held = true;
        return TRUE;
    }
    // Windows ends the program as soon as a close's handlers return, so the close waits here,
    // within the seconds Windows gives it, and then goes on to the others.
    if (event == CTRL_CLOSE_EVENT) WaitForSingleObject(hold_ended(), INFINITE);
    return FALSE;
}

}  // namespace

StopHold::StopHold() {
    stop_held = false;
    ResetEvent(hold_ended());
    SetConsoleCtrlHandler(hold_console_event, TRUE);
}

StopHold::~StopHold() {
    SetEvent(hold_ended());
    SetConsoleCtrlHandler(hold_console_event, FALSE);
    // As Windows' own handler ends a program on Ctrl+C or Ctrl+Break.
    if (stop_held) {
        restore_console_output();
        ExitProcess(STATUS_CONTROL_C_EXIT);
    }
}
