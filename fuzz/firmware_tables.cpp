// The SMBIOS walker and the firmware date, fed any bytes: every text is valid UTF-8 without
// white space at either end, every stick has a size, the slot count stays within what the
// arrays can add, and a clock is only kept from 1 to 19,999 MHz.
//
// Input: one byte choosing the form (raw table with Windows' header, bare structures, or a
// date text), then the bytes.
#include "hardware/firmware_tables.h"

#include "base/text.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const size_t n = size - 1;
    const FuzzBlock block(data, size, 1);
    const std::span<const std::byte> bytes = block.bytes();
    if (data[0] % 3 == 2) {
        fuzz_check_clean_text(firmware_date_text(valid_utf8(fuzz_text(data + 1, n))));
        return 0;
    }
    const FirmwareFacts facts = data[0] % 3 == 0 ? parse_raw_smbios(bytes) : parse_smbios_structures(bytes);
    for (const std::string* text : {&facts.system_maker, &facts.system_model, &facts.board_maker, &facts.board_model,
                                    &facts.firmware_vendor, &facts.firmware_version})
        fuzz_check_clean_text(*text);
    for (const MemoryStick& stick : facts.memory_sticks) {
        fuzz_check(stick.size_bytes > 0, "a stick has a size");
        fuzz_check_clean_text(stick.slot);
        fuzz_check_clean_text(stick.maker);
        fuzz_check(!stick.rank || (*stick.rank >= 1 && *stick.rank <= 15), "a rank is 1 to 15");
        fuzz_check(!stick.voltage_mv || (*stick.voltage_mv >= 500 && *stick.voltage_mv <= 3000), "a voltage is plausible");
    }
    fuzz_check(!facts.memory_slots || *facts.memory_slots <= 255 * (n / 15 + 1), "slots come from arrays");
    for (const auto& clock : {facts.rated_mhz, facts.max_mhz})
        fuzz_check(!clock || (*clock >= 1 && *clock <= 19'999), "a clock is plausible");
    return 0;
}
