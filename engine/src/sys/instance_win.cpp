#include "sys/instance.h"

// sddl.h needs windows.h first.
#include "sys/win.h"

#include <sddl.h>

#include <fmt/format.h>

#include <vector>

namespace {

// The object's rights: everything for the system and administrators, `mask` for the
// interactive user (SYNCHRONIZE with MUTANT_QUERY_STATE or EVENT_MODIFY_STATE).
class ObjectSecurity {
public:
    explicit ObjectSecurity(uint32_t mask) {
        const std::wstring sddl = to_wide(fmt::format("D:(A;;GA;;;SY)(A;;GA;;;BA)(A;;0x{:x};;;IU)", mask));
        if (ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor_,
                                                                 nullptr)) {
            attributes_.nLength = sizeof attributes_;
            attributes_.lpSecurityDescriptor = descriptor_;
            attributes_.bInheritHandle = FALSE;
        }
    }
    ObjectSecurity(const ObjectSecurity&) = delete;
    ObjectSecurity& operator=(const ObjectSecurity&) = delete;
    ~ObjectSecurity() {
        if (descriptor_) LocalFree(descriptor_);
    }
    // Null (default security) when the descriptor could not be made.
    SECURITY_ATTRIBUTES* attributes() { return descriptor_ ? &attributes_ : nullptr; }

private:
    PSECURITY_DESCRIPTOR descriptor_ = nullptr;
    SECURITY_ATTRIBUTES attributes_{};
};

constexpr DWORD mutex_access = 0x100001;  // SYNCHRONIZE | MUTANT_QUERY_STATE
constexpr DWORD event_access = 0x100002;  // SYNCHRONIZE | EVENT_MODIFY_STATE

}  // namespace

struct InstanceClaim::Native {
    // Declared so that the event closes before the mutex.
    UniqueHandle mutex;
    UniqueHandle event;
    UniqueHandle stop;  // unnamed, manual-reset: ends the watcher's wait
};

InstanceClaim::InstanceClaim(std::unique_ptr<Native> native) : native_(std::move(native)) {}
InstanceClaim::InstanceClaim(InstanceClaim&&) noexcept = default;
InstanceClaim& InstanceClaim::operator=(InstanceClaim&&) noexcept = default;
InstanceClaim::~InstanceClaim() = default;

bool InstanceClaim::wait_for_signal() {
    const HANDLE handles[2] = {native_->event.get(), native_->stop.get()};
    return WaitForMultipleObjects(2, handles, FALSE, INFINITE) == WAIT_OBJECT_0;
}

void InstanceClaim::stop_waiting() { SetEvent(native_->stop.get()); }

ClaimResult try_claim_instance(std::string_view, std::string_view mutex_name, std::string_view event_name) {
    ClaimResult result;
    ObjectSecurity mutex_security(mutex_access);
    ObjectSecurity event_security(event_access);
    auto native = std::make_unique<InstanceClaim::Native>();
    native->mutex = UniqueHandle(
        CreateMutexExW(mutex_security.attributes(), to_wide(mutex_name).c_str(), 0, mutex_access));
    const DWORD mutex_error = GetLastError();
    if (!native->mutex || mutex_error == ERROR_ALREADY_EXISTS) {
        result.error = mutex_error;
        return result;
    }
    result.attempt = ClaimAttempt::EventFailed;
    native->event = UniqueHandle(
        CreateEventExW(event_security.attributes(), to_wide(event_name).c_str(), 0, event_access));
    if (!native->event) {
        result.error = GetLastError();
        return result;
    }
    native->stop = UniqueHandle(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!native->stop) {
        result.error = GetLastError();
        return result;
    }
    result.attempt = ClaimAttempt::Claimed;
    result.claim = std::make_unique<InstanceClaim>(std::move(native));
    return result;
}

bool instance_mutex_held(std::string_view, std::string_view mutex_name) {
    UniqueHandle mutex(OpenMutexW(SYNCHRONIZE, FALSE, to_wide(mutex_name).c_str()));
    return mutex || GetLastError() == ERROR_ACCESS_DENIED;
}

std::optional<uint32_t> signal_instance_event(std::string_view, std::string_view event_name) {
    AllowSetForegroundWindow(ASFW_ANY);
    UniqueHandle event(OpenEventW(EVENT_MODIFY_STATE, FALSE, to_wide(event_name).c_str()));
    if (!event) return GetLastError();
    if (!SetEvent(event.get())) return GetLastError();
    return std::nullopt;
}

ProcessLife process_life(uint32_t pid) {
    UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    if (!process) return {GetLastError() == ERROR_ACCESS_DENIED ? ProcessLife::Hidden : ProcessLife::Gone, std::nullopt};
    DWORD exit_code = 0;
    if (!GetExitCodeProcess(process.get(), &exit_code) || exit_code != STILL_ACTIVE) return {};
    ProcessLife life{ProcessLife::Running, std::nullopt};
    std::vector<wchar_t> buffer(32'768);
    DWORD length = static_cast<DWORD>(buffer.size());
    if (QueryFullProcessImageNameW(process.get(), 0, buffer.data(), &length))
        life.image_path = from_wide(std::wstring_view(buffer.data(), length));
    return life;
}

std::string own_program_path() {
    std::vector<wchar_t> buffer(32'768);
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0 || length >= buffer.size()) return {};
    return from_wide(std::wstring_view(buffer.data(), length));
}

uint32_t own_process_id() { return GetCurrentProcessId(); }

void show_information_message(std::string_view text) {
    MessageBoxW(nullptr, to_wide(text).c_str(), L"Varnoke", MB_ICONINFORMATION | MB_SETFOREGROUND);
}

void show_error_message(std::string_view text) {
    MessageBoxW(nullptr, to_wide(text).c_str(), L"Varnoke", MB_ICONERROR | MB_SETFOREGROUND);
}
