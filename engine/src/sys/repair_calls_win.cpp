/*
 * Carries out the expert view's repairs through Win32: finding and ending the shell window's
 * process, starting Explorer again from the Windows folder, sending the graphics reset keys, and
 * driving the audio service. AudioService opens the manager and service handles once, in its
 * constructor, and ServiceHandles closes them when destroyed. Each member checks handles_ first,
 * since a moved-from object holds none.
 */
#include "sys/repair_calls.h"

#include "sys/process_control.h"
#include "sys/system.h"
#include "sys/win.h"

uint32_t shell_window_pid() {
    const HWND shell = GetShellWindow();
    if (!shell) return 0;
    DWORD pid = 0;
    GetWindowThreadProcessId(shell, &pid);
    return pid;
}

bool end_process_and_wait(uint32_t pid, uint32_t wait_ms) {
    const HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE, FALSE, pid);
    if (!process) return false;
    if (!TerminateProcess(process, 1)) {
        CloseHandle(process);
        return false;
    }
    // SYNCHRONIZE in the open above makes this wait possible. Its result is not checked, so true
    // means termination was accepted, even when wait_ms runs out first.
    WaitForSingleObject(process, wait_ms);
    CloseHandle(process);
    return true;
}

Result<uint32_t> start_explorer_again() {
    const std::string folder = windows_folder();
    const std::string path = folder + "\\explorer.exe";
    return start_process(path, "\"" + path + "\"", folder, false);
}

bool send_graphics_reset_keys() {
    constexpr WORD keys[] = {VK_LWIN, VK_CONTROL, VK_SHIFT, 0x42};
    INPUT inputs[8]{};
    // Each pass sets a press from the front and its release from the back: i=0 puts the Windows
    // key down at 0 and up at 7, and i=3 puts the last key down at 3 and up at 4. The keys are
    // therefore released in reverse order.
    for (size_t i = 0; i < 4; ++i) {
        inputs[i].type = INPUT_KEYBOARD;
        inputs[i].ki.wVk = keys[i];
        inputs[7 - i].type = INPUT_KEYBOARD;
        inputs[7 - i].ki.wVk = keys[i];
        inputs[7 - i].ki.dwFlags = KEYEVENTF_KEYUP;
    }
    return SendInput(8, inputs, sizeof(INPUT)) == 8;
}

struct ServiceHandles {
    SC_HANDLE manager = nullptr;
    SC_HANDLE service = nullptr;
    ~ServiceHandles() {
        if (service) CloseServiceHandle(service);
        if (manager) CloseServiceHandle(manager);
    }
};

AudioService::AudioService() : handles_(std::make_unique<ServiceHandles>()) {
    handles_->manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    if (!handles_->manager) {
        opening_ = ServiceOpening::NoManager;
        return;
    }
    handles_->service = OpenServiceW(handles_->manager, L"Audiosrv", SERVICE_STOP | SERVICE_START | SERVICE_QUERY_STATUS);
    // GetLastError is read straight after OpenServiceW; access denied becomes Denied, and every
    // other failure becomes NotFound.
    if (!handles_->service)
        opening_ = GetLastError() == ERROR_ACCESS_DENIED ? ServiceOpening::Denied : ServiceOpening::NotFound;
    else
        opening_ = ServiceOpening::Opened;
}

AudioService::AudioService(AudioService&&) noexcept = default;
AudioService& AudioService::operator=(AudioService&&) noexcept = default;
AudioService::~AudioService() = default;

bool AudioService::stop() {
    if (!handles_ || !handles_->service) return false;
    SERVICE_STATUS status{};
    // A successful request returns true only when the reported state is already stopped. A failed
    // request whose status still reads stopped returns true, and any other failure falls back to a
    // fresh status query.
    if (ControlService(handles_->service, SERVICE_CONTROL_STOP, &status) || status.dwCurrentState == SERVICE_STOPPED)
        return status.dwCurrentState == SERVICE_STOPPED;
    return stopped().value_or(false);
}

std::optional<bool> AudioService::stopped() {
    if (!handles_ || !handles_->service) return std::nullopt;
    SERVICE_STATUS status{};
    if (!QueryServiceStatus(handles_->service, &status)) return std::nullopt;
    return status.dwCurrentState == SERVICE_STOPPED;
}

bool AudioService::start() { return handles_ && handles_->service && StartServiceW(handles_->service, 0, nullptr); }

bool AudioService::running() {
    if (!handles_ || !handles_->service) return false;
    SERVICE_STATUS status{};
    return QueryServiceStatus(handles_->service, &status) && status.dwCurrentState == SERVICE_RUNNING;
}
