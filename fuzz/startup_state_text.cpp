// The state text kept in the action log to put a startup change back. Input: one byte choosing
// the target (task, service, StartupApproved value), then the text. A text that reads back
// writes a text that reads back to the same state.
#include "startup/startup_items.h"

#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const StartupTarget targets[] = {TaskTarget{"\\T"}, ServiceTarget{"S"},
                                     ApprovedTarget{RegistryRoot::CurrentUser, "K", "V"}};
    const StartupTarget& target = targets[data[0] % 3];
    const std::optional<StartupState> state = read_state_text(target, fuzz_text(data + 1, size - 1));
    if (!state) return 0;
    fuzz_check(read_state_text(target, registry_value_text(*state)) == state, "a written state reads back the same");
    if (const auto* value = std::get_if<ApprovedBytes>(&*state)) {
        fuzz_check(value->bytes.size() <= 32, "a StartupApproved value read back holds at most 32 bytes");
        fuzz_check(startup_state_on(*state) == approval_bytes_on(value->bytes), "on and off agree");
    }
    return 0;
}
