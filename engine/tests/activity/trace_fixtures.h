/*
 * Builds the byte inputs that the decode and counting tests feed to the trace code. event_info
 * lays out a description buffer from a property list. FixtureSchemas hands those buffers out
 * through a null-buffer-then-fill protocol, and the builder functions write user data in the order
 * of the matching property list. As a result, the offsets the decoder derives from a description
 * land on the values the builders wrote.
 */
#pragma once
// Byte fixtures of the kernel trace built from the documented layouts: TRACE_EVENT_INFO
// (112-byte header, 24-byte EVENT_PROPERTY_INFO entries, UTF-16 names at their offsets) for the
// Kernel-File and Kernel-Network events, and one user-data buffer per event.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "activity/trace_decode.h"

namespace trace_fixtures {

// These are in-type codes written into property entries; the layout tests also use bare numbers
// outside this list.
enum InType : uint16_t {
    UnicodeString = 1, UInt8 = 4, UInt16 = 6, UInt32 = 8, UInt64 = 10, Binary = 14, Pointer = 16, Sid = 19,
};

// The defaults describe one UInt32 with no flags. count, length and flags are copied into the
// entry unchanged.
struct Property {
    std::string name;
    uint16_t in_type = UInt32;
    uint16_t count = 1;
    uint16_t length = 0;
    uint32_t flags = 0;
};

// Writes the value little-endian, low byte first. It grows the vector when needed and overwrites
// any bytes already there, so put(out, 104, 5, 4) sets 05 00 00 00 at 104.
inline void put(std::vector<std::byte>& out, size_t at, uint64_t value, size_t size) {
    if (out.size() < at + size) out.resize(at + size);
    for (size_t i = 0; i < size; ++i) out[at + i] = std::byte(value >> (8 * i) & 0xff);
}

inline void append(std::vector<std::byte>& out, uint64_t value, size_t size) { put(out, out.size(), value, size); }

// Writes UTF-16 little-endian units, followed by a two-byte zero unless nul is false.
inline void append_wide(std::vector<std::byte>& out, const std::u16string& text, bool nul = true) {
    for (const char16_t unit : text) append(out, unit, 2);
    if (nul) append(out, 0, 2);
}

// A TRACE_EVENT_INFO describing these top-level properties.
inline std::vector<std::byte> event_info(const std::vector<Property>& properties) {
    // The header and all entries are sized up front, and names are appended after them. Each
    // entry's name offset at +4 is therefore the buffer size just before its name goes in: with
    // one property, 112 + 24 = 136.
    std::vector<std::byte> out(event_info_header + event_property_size * properties.size());
    // The property count is written at both 100 and 104.
    put(out, 100, properties.size(), 4);
    put(out, 104, properties.size(), 4);
    for (size_t i = 0; i < properties.size(); ++i) {
        const size_t at = event_info_header + i * event_property_size;
        put(out, at, properties[i].flags, 4);
        put(out, at + 4, out.size(), 4);
        put(out, at + 8, properties[i].in_type, 2);
        put(out, at + 16, properties[i].count, 2);
        put(out, at + 18, properties[i].length, 2);
        // Each byte of the name becomes one UTF-16 unit, so names are expected to be ASCII.
        append_wide(out, std::u16string(properties[i].name.begin(), properties[i].name.end()));
    }
    return out;
}

// Kernel-File events as Windows describes them (version 1, 64-bit).
inline const std::vector<Property> name_create = {{"FileKey", Pointer}, {"FileName", UnicodeString}};
inline const std::vector<Property> file_create = {{"Irp", Pointer},         {"FileObject", Pointer},
                                                  {"IssuingThreadId", UInt32}, {"CreateOptions", UInt32},
                                                  {"CreateAttributes", UInt32}, {"ShareAccess", UInt32},
                                                  {"FileName", UnicodeString}};
inline const std::vector<Property> file_read = {{"ByteOffset", UInt64}, {"Irp", Pointer},   {"FileObject", Pointer},
                                                {"FileKey", Pointer},   {"IssuingThreadId", UInt32},
                                                {"IOSize", UInt32},     {"IOFlags", UInt32}, {"ExtraFlags", UInt32}};
// Kernel-Network TCP and UDP events: IPv4 addresses as 32-bit values, IPv6 as 16 bytes.
inline const std::vector<Property> net_v4 = {{"PID", UInt32},   {"size", UInt32},  {"daddr", UInt32},
                                             {"saddr", UInt32}, {"dport", UInt16}, {"sport", UInt16}};
inline const std::vector<Property> net_v6 = {{"PID", UInt32},           {"size", UInt32},
                                             {"daddr", Binary, 1, 16}, {"saddr", Binary, 1, 16},
                                             {"dport", UInt16},        {"sport", UInt16}};

// Answers as TdhGetEventInformation does from the descriptions it holds, counting the asks.
struct FixtureSchemas {
    // A (provider, id) pair that is missing here gets status 1168, which lets tests simulate
    // undescribed events.
    std::map<std::pair<TraceProvider, uint16_t>, std::vector<std::byte>> infos;
    int asked = 0;

    FixtureSchemas() {
        for (const uint16_t id : {10, 11}) infos[{TraceProvider::File, id}] = event_info(name_create);
        infos[{TraceProvider::File, 12}] = event_info(file_create);
        for (const uint16_t id : {15, 16}) infos[{TraceProvider::File, id}] = event_info(file_read);
        for (const uint16_t id : {10, 11, 42, 43}) infos[{TraceProvider::Network, id}] = event_info(net_v4);
        for (const uint16_t id : {26, 27, 58, 59}) infos[{TraceProvider::Network, id}] = event_info(net_v6);
    }

    EventDescriber describer() {
        return [this](const TraceEventRecord& record, std::byte* buffer, uint32_t& size) -> uint32_t {
            // Every call counts, including size queries, so one described id costs two asks.
            ++asked;
            const auto found = infos.find({record.provider, record.id});
            if (found == infos.end()) return 1168;  // ERROR_NOT_FOUND
            const auto needed = static_cast<uint32_t>(found->second.size());
            // A null or too-small buffer gets the needed size and status 122, with nothing copied.
            if (!buffer || size < needed) {
                size = needed;
                return 122;
            }
            std::memcpy(buffer, found->second.data(), needed);
            size = needed;
            return 0;
        };
    }
};

// One event with its own copy of the user data.
struct FixtureEvent {
    TraceProvider provider = TraceProvider::File;
    uint16_t id = 0;
    uint32_t pid = 0;
    std::vector<std::byte> data;

    TraceEventRecord record() const {
        TraceEventRecord r;
        r.provider = provider;
        r.id = id;
        r.version = 1;
        r.pid = pid;
        // The 64-bit flag matches the 8-byte pointers the builders write for Pointer properties.
        r.flags = trace_flag_64_bit;
        r.user_data = data;
        return r;
    }
};

inline FixtureEvent name_event(uint16_t id, uint64_t key, const std::u16string& name) {
    // Name and create events carry process 4; only the io and network builders take a pid.
    FixtureEvent e{TraceProvider::File, id, 4, {}};
    append(e.data, key, 8);
    append_wide(e.data, name);
    return e;
}

inline FixtureEvent create_event(uint64_t object, const std::u16string& name) {
    FixtureEvent e{TraceProvider::File, 12, 4, {}};
    // The order is Irp, FileObject, four zero UInt32s, then the name, as in file_create.
    append(e.data, 0x1000, 8);
    append(e.data, object, 8);
    for (int i = 0; i < 4; ++i) append(e.data, 0, 4);
    append_wide(e.data, name);
    return e;
}

inline FixtureEvent io_event(bool write, uint32_t pid, uint64_t object, uint64_t key, uint32_t bytes) {
    FixtureEvent e{TraceProvider::File, static_cast<uint16_t>(write ? 16 : 15), pid, {}};
    // 48 bytes in file_read order: offset, Irp, FileObject, FileKey, thread 77, IOSize, then two
    // zero flag words.
    append(e.data, 0, 8);
    append(e.data, 0x2000, 8);
    append(e.data, object, 8);
    append(e.data, key, 8);
    append(e.data, 77, 4);
    append(e.data, bytes, 4);
    append(e.data, 0, 4);
    append(e.data, 0, 4);
    return e;
}

// A TCP or UDP event; `remote` holds 4 or 16 address bytes, the port goes out big-endian.
inline FixtureEvent net_event(uint16_t id, uint32_t pid, uint32_t bytes, const std::vector<uint8_t>& remote,
                              uint16_t port) {
    // The record pid is 999, which differs from the PID property written first in the data.
    FixtureEvent e{TraceProvider::Network, id, 999, {}};
    append(e.data, pid, 4);
    append(e.data, bytes, 4);
    for (const uint8_t b : remote) append(e.data, b, 1);
    // The source address is as many zero bytes as the remote address has.
    for (size_t i = 0; i < remote.size(); ++i) append(e.data, 0, 1);
    // The swap makes the little-endian write store the high byte first: 443 (0x01BB) becomes
    // 0xBB01 and is stored as 01 BB.
    append(e.data, port >> 8 | (port & 0xff) << 8, 2);
    append(e.data, 0x3412, 2);
    return e;
}

}  // namespace trace_fixtures
