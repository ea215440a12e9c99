/*
 * Checks how another process's deeper details are read: first the pure parsers (the ELF machine
 * field, module lists from a Linux maps text, and the wording of a refusal) against fixed inputs,
 * then live reads of a spawned spinner child and of a pid that does not exist. The table tests
 * build their inputs as strings and hand them to the parsers as byte spans, so no real file or
 * process is needed for them.
 */
#include "sys/process_deep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "base/unicode.h"
#include "child_process.h"
#include "sys/process_control.h"
#include "sys/system.h"

#ifndef _WIN32
#include <pwd.h>
#include <unistd.h>
#endif

namespace {

// Views the string's characters as raw bytes without copying, so the returned span is only valid
// while the string lives.
std::span<const std::byte> bytes_of(const std::string& text) {
    return std::as_bytes(std::span<const char>(text.data(), text.size()));
}

// Writes the ELF magic, class byte 2 at offset 4 and the byte order at offset 5, then the 16-bit
// machine field at offsets 18 and 19: for data 1 the low byte goes first, for any other value the
// high byte. Example: elf_header(2, 183) puts 0x00 at 18 and 0xB7 at 19.
std::string elf_header(uint8_t data, uint16_t machine) {
    std::string h(64, '\0');
    h[0] = 0x7F;
    h[1] = 'E';
    h[2] = 'L';
    h[3] = 'F';
    h[4] = 2;
    h[5] = static_cast<char>(data);
    h[18] = static_cast<char>(data == 1 ? machine & 0xFF : machine >> 8);
    h[19] = static_cast<char>(data == 1 ? machine >> 8 : machine & 0xFF);
    return h;
}

TEST(ProcessDeep, ElfMachine) {
    struct Case {
        std::string header;
        std::optional<uint16_t> machine;
    };
    // The cut-short case keeps 19 bytes, so the header ends between the two machine bytes; the
    // order-3 case has a well-formed machine field and is refused for its order byte alone.
    const Case cases[] = {
        {elf_header(1, 62), machine_x64},
        {elf_header(1, 3), machine_x86},
        {elf_header(2, 183), machine_arm64},
        {elf_header(1, 40), machine_arm},
        {elf_header(1, 8), std::nullopt},            // MIPS
        {elf_header(3, 62), std::nullopt},           // no such byte order
        {elf_header(1, 62).substr(0, 19), std::nullopt},  // cut short
        {"MZ" + std::string(62, '\0'), std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(elf_machine(bytes_of(c.header)), c.machine);
}

TEST(ProcessDeep, ModuleMapsOnePerPathSortedByName) {
    // The two libc lines become one module running from the lowest start to the highest end, gap
    // included: 0x7f000000 to 0x7f004000 gives size 0x4000. Lines with no path, a bracketed name,
    // an unreadable range or an end before its start give no module, and a path with spaces is
    // kept whole.
    const std::string maps =
        "7f00a000-7f00b000 r-xp 00000000 08:01 11 /usr/lib/Zeta.so\n"
        "7f000000-7f001000 r--p 00000000 08:01 12 /usr/lib/libc.so.6\n"
        "7f002000-7f004000 r-xp 00001000 08:01 12 /usr/lib/libc.so.6\n"
        "7f005000-7f006000 rw-p 00000000 00:00 0 \n"
        "7ffd0000-7ffd2000 rw-p 00000000 00:00 0 [stack]\n"
        "7f009000-7f00a000 r--p 00000000 08:01 13 /opt/My App/app bin\n"
        "garbage line\n"
        "zz-7f00a000 r--p 00000000 08:01 13 /bad\n"
        "7f00b000-7f00a000 r--p 00000000 08:01 13 /reversed";
    const std::vector<LoadedModule> modules = parse_module_maps(maps);
    ASSERT_EQ(modules.size(), 3u);
    // "app bin" sorting before "Zeta.so" shows the order ignores case, since in plain byte order
    // 'Z' comes before 'a'.
    EXPECT_EQ(modules[0].name, "app bin");
    EXPECT_EQ(modules[0].path, "/opt/My App/app bin");
    EXPECT_EQ(modules[1].name, "libc.so.6");
    EXPECT_EQ(modules[1].base, 0x7f000000u);
    EXPECT_EQ(modules[1].size, 0x4000u);
    EXPECT_FALSE(modules[1].maker);
    EXPECT_EQ(modules[2].name, "Zeta.so");

    // A broken byte and the replacement character it is shown as name the same file.
    const std::vector<LoadedModule> repaired = parse_module_maps(
        "1000-2000 r--p 0 08:01 1 /lib/a\xff.so\n3000-4000 r--p 0 08:01 1 /lib/a\xef\xbf\xbd.so\n");
    // Both lines count as one file, so their ranges merge: 0x1000 to 0x4000 is 0x3000.
    ASSERT_EQ(repaired.size(), 1u);
    EXPECT_EQ(repaired[0].size, 0x3000u);
}

TEST(ProcessDeep, RefusalWording) {
    EXPECT_EQ(handles_denied_text("its loaded files", false),
              "Windows shows its loaded files only for your own programs. Run Varnoke as administrator to see the rest.");
    EXPECT_EQ(handles_denied_text("its loaded files", true),
              "Windows does not show its loaded files for this process, even to an administrator.");
}

// The spinner is given "30" and the test needs only a nonzero pid before it reads the child's
// details.
TEST(ProcessDeepLive, ReadsAChild) {
    const std::string program = spinner_path();
    RunningChild child(program, {program, "30"});
    ASSERT_NE(child.pid(), 0u);
    started_identity(child.pid());

    const ProcessDeepDetails deep = read_process_deep_details(child.pid());
    ASSERT_TRUE(deep.user);
    EXPECT_FALSE(deep.user->empty());
    ASSERT_TRUE(deep.machine);
    EXPECT_EQ(deep.machine->first, 0);
    EXPECT_EQ(deep.machine->second, machine_x64);
    EXPECT_TRUE(deep.folder);
    ASSERT_TRUE(deep.affinity);
    EXPECT_NE(deep.affinity->first, 0u);
#ifdef _WIN32
    EXPECT_EQ(deep.elevation_type, 2u);  // Wine runs everything elevated
    EXPECT_EQ(deep.elevated, 1);
#else
    passwd* me = getpwuid(getuid());
    ASSERT_NE(me, nullptr);
    EXPECT_EQ(*deep.user, me->pw_name);
    EXPECT_FALSE(deep.integrity);
    EXPECT_EQ(deep.in_job, tri_unknown);
    // Root's rights as the child has them: this test's own, whoever runs it.
    EXPECT_EQ(deep.elevated, geteuid() == 0 ? 1 : 0);
#endif

    const ModuleListing listing = list_loaded_modules(child.pid(), false);
    ASSERT_FALSE(listing.message);
    ASSERT_FALSE(listing.modules.empty());
    // The listing must keep the same case-ignoring name order that parse_module_maps gives.
    EXPECT_TRUE(std::is_sorted(listing.modules.begin(), listing.modules.end(),
                               [](const LoadedModule& a, const LoadedModule& b) {
                                   return unicode_lower(a.name) < unicode_lower(b.name);
                               }));
    const bool has_spinner = std::any_of(listing.modules.begin(), listing.modules.end(),
                                         [](const LoadedModule& m) { return ascii_istarts_with(m.name, "spinner"); });
    EXPECT_TRUE(has_spinner);
}

// 0xFFFFFFF0 serves as a pid with no process behind it, so the details must equal a default-built
// value and the listing must carry a message instead of modules.
TEST(ProcessDeepLive, AProcessThatIsGoneReadsNothing) {
    EXPECT_EQ(read_process_deep_details(0xFFFFFFF0u), ProcessDeepDetails{});
    EXPECT_TRUE(list_loaded_modules(0xFFFFFFF0u, false).message);
    EXPECT_TRUE(thread_start_addresses({}).empty());
}

#ifdef _WIN32
// The calling thread's own id is read, so the thread is sure to exist for the whole test.
TEST(ProcessDeepLive, TheOwnThreadHasAStartAddressAndNoServiceTag) {
    const uint32_t tid = GetCurrentThreadId();
    const auto addresses = thread_start_addresses({tid});
    ASSERT_TRUE(addresses.contains(tid));
    EXPECT_NE(addresses.at(tid), 0u);
    EXPECT_TRUE(thread_service_tags(GetCurrentProcessId(), {tid}).empty());
}
#endif

}  // namespace
