// An ELF header's machine: only the four machines Windows names come out, and only from bytes
// that start with the ELF magic and are long enough to hold the field.
#include "fuzz_check.h"
#include "sys/process_deep.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto machine = elf_machine(std::as_bytes(std::span<const uint8_t>(data, size)));
    if (!machine) return 0;
    fuzz_check(size >= 20 && data[0] == 0x7F && data[1] == 'E', "an ELF header long enough");
    fuzz_check(*machine == machine_x86 || *machine == machine_x64 || *machine == machine_arm ||
                   *machine == machine_arm64,
               "a machine Windows names");
    return 0;
}
