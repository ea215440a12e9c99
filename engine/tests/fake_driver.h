/*
 * FakeDriver hands tests a DriverLibrary whose callbacks capture this, so it must outlive that
 * library. Misuse such as port or SMN access without the right mutex, or closing a closed handle,
 * is logged as an extra line in calls rather than failing, and tests count it with count().
 * execute keeps the Super I/O state in slot, entered, index and bank between calls, so a test must
 * select a slot and enter configuration mode before config reads return chip bytes.
 */
#pragma once
// A fake sensor driver for the driver tests: answers the module functions from a register model
// built from the public layouts (MSRs, SMN, a Nuvoton Super I/O chip behind its configuration
// ports and its hardware monitor's index/data ports) and records every call in order.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "hardware/driver_library.h"

struct FakeChip {
    std::map<uint8_t, uint8_t> config;  // 0x20/0x21 id, 0x30 active, 0x60/0x61 base (logical device 0x0B)
    std::map<std::pair<uint8_t, uint8_t>, uint8_t> hwm;  // (bank, register) -> byte
};

struct FakeDriver {
    std::map<uint64_t, uint64_t> msrs;
    std::map<uint64_t, uint32_t> smn;
    std::map<int, FakeChip> slots;  // 0 (port 0x2E), 1 (port 0x4E)
    // A negative open_result makes open fail with it and hand out no handle; load returns
    // load_result as is.
    int32_t open_result = 0;
    int32_t load_result = 0;
    // Set to nullopt to make the version call fail.
    std::optional<uint32_t> version = 0x00020003;
    // Waiting on a mutex named here fails and leaves it unheld.
    std::set<std::string> busy_mutexes;
    bool mutex_fails = false;
    // A listed function is still logged but returns its code before any effect.
    std::map<std::string, int32_t> failing;  // function name -> HRESULT

    std::vector<std::string> calls;
    // Handles and mutexes share next_handle, so no value is both; open_handles catches a double
    // close.
    std::set<uintptr_t> open_handles;
    std::set<uintptr_t> open_mutexes;
    std::set<std::string> held_mutexes;
    bool unloaded = false;

    // Chip state.
    int slot = 0;
    // Counts 0x87 writes to the current config port; two or more unlock config reads, and 0xAA or
    // a slot change resets it.
    int entered = 0;
    uint8_t ldn = 0;
    uint8_t index = 0;
    uint8_t bank = 0;
    // Takes config 0x60 as the high byte and 0x61 with its low three bits cleared: add_chip's 0x02
    // and 0x90 give 0x290, so index port 0x295 and data port 0x296. at throws for a slot with no
    // chip, so callers check slots.contains first.
    uint16_t hwm_base() const {
        const auto& c = slots.at(slot).config;
        auto get = [&](uint8_t r) { auto f = c.find(r); return f == c.end() ? uint8_t(0) : f->second; };
        return static_cast<uint16_t>(get(0x60) << 8 | (get(0x61) & 0xF8));
    }

    DriverLibraryRef library(bool with_version = true) {
        auto lib = std::make_shared<DriverLibrary>();
        lib->open = [this](DriverHandle* handle) {
            calls.push_back("open");
            if (open_result < 0) return open_result;
            *handle = reinterpret_cast<DriverHandle>(++next_handle);
            open_handles.insert(next_handle);
            return 0;
        };
        lib->load = [this](DriverHandle h, std::span<const uint8_t> image) {
            calls.push_back(fmt::format("load {} {}", reinterpret_cast<uintptr_t>(h), image.size()));
            return load_result;
        };
        lib->close = [this](DriverHandle h) {
            calls.push_back(fmt::format("close {}", reinterpret_cast<uintptr_t>(h)));
            if (!open_handles.erase(reinterpret_cast<uintptr_t>(h))) calls.push_back("close of a closed handle");
            return 0;
        };
        lib->execute = [this](DriverHandle, const char (&name)[32], const uint64_t* in, size_t in_count, uint64_t* out,
                              size_t out_count, size_t* returned) {
            return execute(std::string(name), in, in_count, out, out_count, returned);
        };
        if (with_version)
            lib->version = [this](uint32_t* v) {
                if (!version) return int32_t(0x80004005);
                *v = *version;
                return 0;
            };
        lib->make_mutex = [this](const char* name) -> MutexHandle {
            calls.push_back(fmt::format("make {}", name));
            if (mutex_fails) return nullptr;
            // Keeps the name so later wait, release and close lines can name the mutex.
            names[++next_handle] = name;
            open_mutexes.insert(next_handle);
            return reinterpret_cast<MutexHandle>(next_handle);
        };
        lib->wait_mutex = [this](MutexHandle m, uint32_t ms) {
            const std::string& name = names[reinterpret_cast<uintptr_t>(m)];
            calls.push_back(fmt::format("wait {} {}", name, ms));
            if (busy_mutexes.contains(name)) return false;
            held_mutexes.insert(name);
            return true;
        };
        lib->release_mutex = [this](MutexHandle m) {
            const std::string& name = names[reinterpret_cast<uintptr_t>(m)];
            calls.push_back(fmt::format("release {}", name));
            held_mutexes.erase(name);
        };
        lib->close_mutex = [this](MutexHandle m) {
            calls.push_back(fmt::format("close mutex {}", names[reinterpret_cast<uintptr_t>(m)]));
            open_mutexes.erase(reinterpret_cast<uintptr_t>(m));
        };
        lib->unload = [this] { unloaded = true; };
        return lib;
    }

    // Logs the name and each input in hex, then applies the register model; unknown names and
    // unmatched ports succeed with 0.
    int32_t execute(const std::string& name, const uint64_t* in, size_t in_count, uint64_t* out, size_t out_count,
                    size_t* returned) {
        std::string line = name;
        for (size_t i = 0; i < in_count; ++i) line += fmt::format(" {:#x}", in[i]);
        calls.push_back(line);
        if (const auto f = failing.find(name); f != failing.end()) return f->second;
        const bool isa = held_mutexes.contains(isa_mutex_name);
        uint64_t value = 0;
        if (name == "ioctl_read_msr") {
            const auto f = msrs.find(in[0]);
            // An MSR with no entry fails with this status and writes no output.
            if (f == msrs.end()) return int32_t(0xC0000022);
            value = f->second;
        } else if (name == "ioctl_read_smn") {
            if (!held_mutexes.contains(pci_mutex_name)) calls.push_back("SMN read without the PCI mutex");
            // Unset SMN addresses read 0, and operator[] inserts them.
            value = smn[in[0]];
        } else if (name == "ioctl_select_slot") {
            slot = static_cast<int>(in[0]);
            entered = 0;
        } else if (name == "ioctl_pio_outb" || name == "ioctl_pio_inb") {
            if (!isa) calls.push_back("port access without the ISA mutex");
            const uint64_t port = in[0];
            const uint64_t config_port = slot == 0 ? 0x2E : 0x4E;
            if (name == "ioctl_pio_outb" && port == config_port) {
                if (in[1] == 0x87) ++entered;
                if (in[1] == 0xAA) entered = 0;
            } else if (slots.contains(slot) && port == hwm_base() + 5u && name == "ioctl_pio_outb") {
                index = static_cast<uint8_t>(in[1]);
            } else if (slots.contains(slot) && port == hwm_base() + 6u) {
                if (name == "ioctl_pio_outb") {
                    if (index == 0x4E) bank = static_cast<uint8_t>(in[1]);
                } else {
                    // Index 0x4E reads back the bank; any other index reads the byte stored for
                    // the current bank, 0 if none.
                    value = index == 0x4E ? bank : slots[slot].hwm[{bank, index}];
                }
            }
        } else if (name == "ioctl_superio_inb") {
            if (!isa) calls.push_back("config access without the ISA mutex");
            // Before two entry writes, or with no chip in the slot, config reads return 0xFF.
            if (entered < 2 || !slots.contains(slot)) value = 0xFF;
            else value = slots[slot].config[static_cast<uint8_t>(in[0])];
        } else if (name == "ioctl_superio_outb") {
            if (in[0] == 0x07) ldn = static_cast<uint8_t>(in[1]);
        }
        // Only the first output is written, yet returned reports the full out_count.
        if (out_count) out[0] = value;
        *returned = out_count;
        return 0;
    }

    // A Nuvoton chip at the slot with its hardware monitor at 0x290.
    void add_chip(int at, uint16_t id) {
        FakeChip chip;
        chip.config = {{0x20, uint8_t(id >> 8)}, {0x21, uint8_t(id)}, {0x30, 1}, {0x60, 0x02}, {0x61, 0x90}};
        chip.hwm[{0x80, 0x4F}] = 0x5C;
        chip.hwm[{0x00, 0x4F}] = 0xA3;
        slots[at] = chip;
    }

    // Counts logged calls starting with prefix, misuse lines included.
    size_t count(const std::string& prefix) const {
        size_t n = 0;
        for (const auto& c : calls) n += c.starts_with(prefix);
        return n;
    }

private:
    uintptr_t next_handle = 0x100;
    std::map<uintptr_t, std::string> names;
};
