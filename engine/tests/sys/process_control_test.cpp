// The plain rules under the process controls: the current folder's text, the Linux cpu list,
// and the nice values that stand for priority classes.
#include "sys/process_control.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// UTF-16LE bytes of an ASCII text, optionally with one stray byte at the end.
std::vector<std::byte> utf16_bytes(std::string_view text, bool odd = false) {
    std::vector<std::byte> bytes;
    for (char c : text) {
        bytes.push_back(static_cast<std::byte>(c));
        bytes.push_back(std::byte{0});
    }
    if (odd) bytes.push_back(std::byte{'x'});
    return bytes;
}

}  // namespace

TEST(CurrentFolder, TextRules) {
    struct Case {
        std::string_view text;
        bool odd;
        std::optional<std::string> folder;
    };
    const Case cases[] = {
        {"C:\\Users\\ann\\Documents\\", false, "C:\\Users\\ann\\Documents"},
        {"C:\\Users\\ann\\\\\\", false, "C:\\Users\\ann"},
        {"C:\\Work", false, "C:\\Work"},
        {"C:\\", false, "C:\\"},  // a drive root stays a root
        {"D:", false, "D:\\"},
        {"D:\\\\", false, "D:\\"},
        {"\\\\server\\share\\", false, "\\\\server\\share"},
        {"\\\\\\", false, std::nullopt},  // nothing left
        {"", false, std::nullopt},
        {"C:\\Work", true, std::nullopt},  // an odd byte length is no UTF-16 text
        {"", true, std::nullopt},
        {std::string_view("\0\0\0\0", 4), false, std::nullopt},  // memory not yet written
        {std::string_view("C:\\W\0rk", 7), false, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(current_folder_text(utf16_bytes(c.text, c.odd)), c.folder) << c.text;

    // An unpaired surrogate is replaced, not dropped.
    const std::vector<std::byte> surrogate = {std::byte{'C'}, std::byte{0}, std::byte{0x00}, std::byte{0xD8}};
    EXPECT_EQ(current_folder_text(surrogate), "C\xEF\xBF\xBD");
}

namespace {

// Another process's memory as a few blocks at their addresses; a read must fall inside one.
struct FakeMemory {
    std::vector<std::pair<uint64_t, std::vector<std::byte>>> blocks;

    FakeMemory& put(uint64_t address, const void* value, size_t size) {
        std::vector<std::byte> bytes(size);
        if (size > 0) std::memcpy(bytes.data(), value, size);
        blocks.emplace_back(address, std::move(bytes));
        return *this;
    }
    template <class T>
    FakeMemory& put(uint64_t address, T value) { return put(address, &value, sizeof value); }

    MemoryReader reader() const {
        return [this](uint64_t address, void* out, size_t size) {
            for (const auto& [at, bytes] : blocks)
                if (address >= at && address + size <= at + bytes.size()) {
                    std::memcpy(out, bytes.data() + (address - at), size);
                    return true;
                }
            return false;
        };
    }
};

// A PEB at 0x1000 whose parameters block at 0x8000 names a folder text at 0x9000, written with
// the pointer width and offsets of the public 64-bit or 32-bit layouts.
FakeMemory process_memory(bool wow64, std::string_view folder) {
    const std::vector<std::byte> text = utf16_bytes(folder);
    FakeMemory memory;
    memory.put(0x9000, text.data(), text.size());
    if (wow64) {
        memory.put<uint32_t>(0x1000 + 0x10, 0x8000).put<uint16_t>(0x8000 + 0x24, static_cast<uint16_t>(text.size()));
        memory.put<uint32_t>(0x8000 + 0x28, 0x9000);
    } else {
        memory.put<uint64_t>(0x1000 + 0x20, 0x8000).put<uint16_t>(0x8000 + 0x38, static_cast<uint16_t>(text.size()));
        memory.put<uint64_t>(0x8000 + 0x40, 0x9000);
    }
    return memory;
}

}  // namespace

TEST(CurrentFolder, ReadThroughEitherPeb) {
    struct Case {
        bool wow64_memory;
        PebLayout layout;
        std::optional<std::string> folder;
    };
    const Case cases[] = {
        {false, peb64_layout, "C:\\Work"},
        {true, peb32_layout, "C:\\Work"},
        // Read with the other width, the pointers lead nowhere that holds the folder.
        {true, peb64_layout, std::nullopt},
        {false, peb32_layout, std::nullopt},
    };
    for (const Case& c : cases) {
        const FakeMemory memory = process_memory(c.wow64_memory, "C:\\Work\\");
        EXPECT_EQ(read_current_folder(memory.reader(), 0x1000, c.layout), c.folder) << c.wow64_memory;
    }
    // No PEB, or a process still starting (no parameters yet, an empty folder) gives none.
    const FakeMemory memory = process_memory(false, "C:\\Work");
    EXPECT_EQ(read_current_folder(memory.reader(), 0, peb64_layout), std::nullopt);
    EXPECT_EQ(read_current_folder(FakeMemory().put<uint64_t>(0x1020, 0).reader(), 0x1000, peb64_layout), std::nullopt);
    EXPECT_EQ(read_current_folder(process_memory(false, "").reader(), 0x1000, peb64_layout), std::nullopt);
}

TEST(CpuList, Masks) {
    struct Case {
        std::string_view text;
        uint64_t mask;
    };
    const Case cases[] = {
        {"0-7\n", 0xFF}, {"0", 0x1}, {"0-3,5", 0x2F}, {"1,3,6-7", 0xCA}, {"60-70", 0xF000000000000000},
        {"", 0},         {"3-1", 0}, {"x", 0},        {"0-", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(cpu_list_mask(c.text), c.mask) << c.text;
}

// A cpu list that reads as no processor is a failed read, never the masks of a process that spans
// Windows' processor groups; a process allowed only past the first 64 has an empty mask.
TEST(CpuList, AffinityMasks) {
    struct Case {
        std::string_view allowed;
        std::string_view online;
        std::optional<AffinityMasks> masks;
    };
    const Case cases[] = {
        {"0-3\n", "0-7\n", AffinityMasks{0xF, 0xFF}},
        {"64-127", "0-127", AffinityMasks{0, ~uint64_t{0}}},
        {"x", "0-7", AffinityMasks{0, 0xFF}},
        {"0-3", "", std::nullopt},
        {"x", "x", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<AffinityMasks> masks = affinity_from_cpu_lists(c.allowed, c.online);
        ASSERT_EQ(masks.has_value(), c.masks.has_value()) << c.allowed << " " << c.online;
        if (masks) {
            EXPECT_EQ(masks->process, c.masks->process) << c.allowed;
            EXPECT_EQ(masks->system, c.masks->system) << c.allowed;
        }
    }
}

TEST(NiceValues, OneTableBothWays) {
    struct Case {
        uint32_t priority_class;
        int32_t nice;
    };
    const Case cases[] = {
        {idle_priority_class, 19},         {below_normal_priority_class, 5}, {normal_priority_class, 0},
        {above_normal_priority_class, -5}, {high_priority_class, -10},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(nice_for_priority_class(c.priority_class), c.nice);
        EXPECT_EQ(priority_class_for_nice(c.nice), c.priority_class);
    }
    struct Reading {
        int32_t nice;
        uint32_t priority_class;
    };
    const Reading readings[] = {{10, idle_priority_class},         {9, below_normal_priority_class},
                                {1, below_normal_priority_class},  {-1, above_normal_priority_class},
                                {-9, above_normal_priority_class}, {-20, high_priority_class}};
    for (const Reading& r : readings) EXPECT_EQ(priority_class_for_nice(r.nice), r.priority_class) << r.nice;
}

// Whether a lowered priority can be put back, from the capability, the process's limit, its nice
// value now and the one it is lowered to; the way back goes to its class's nice value.
TEST(NiceValues, ALoweredPriorityGoesBackOnlyWhereLinuxLetsIt) {
    constexpr uint64_t any = UINT64_MAX;  // RLIM_INFINITY
    struct Case {
        const char* name;
        NiceReadings readings;
        int32_t lowered;
        bool back;
    };
    const Case cases[] = {
        {"a user, the usual limit: 5 back to 0", {false, 0, 0}, 5, false},
        {"a user, at 5 lowered to 19", {false, 0, 5}, 19, false},
        {"a user whose limit reaches 0 (20)", {false, 20, 0}, 5, true},
        {"a user whose limit stops at 1 (19)", {false, 19, 0}, 5, false},
        {"a user whose limit reaches 5 (15), from 5", {false, 15, 5}, 19, true},
        {"a user, any limit", {false, any, 0}, 5, true},
        {"the capability", {true, 0, 0}, 5, true},
        {"the capability, from above normal", {true, 0, -5}, 5, true},
        {"a user, from above normal", {false, 20, -5}, 5, false},
        // At 3 it reads as below normal, which goes back to 5: no lower than 5 it was lowered to.
        {"a user, back no lower than lowered", {false, 0, 3}, 5, true},
    };
    for (const Case& c : cases) EXPECT_EQ(lowered_nice_goes_back(c.readings, c.lowered), c.back) << c.name;
}

// Which road a helper of the installation takes from what this process and the shell read as,
// and what a start on that road gave. Only Windows shows an elevated copy beside a shell that
// is not (Wine runs both as administrator), so the decision is held to a table.
TEST(HelperStart, NeverWithMoreThanTheUsersRights) {
    enum class Road { None, Direct, UnderShell };
    struct Case {
        bool elevated;
        bool shell_found;
        Result<uint32_t> start;  // what the road taken gives
        Road road;
        std::optional<uint32_t> pid;
        uint32_t code;  // of the error when no pid
        bool refused;   // the error says it was not started as the user
    };
    const Error failed{"Windows could not start the program.", 2};
    const Case cases[] = {
        // Not elevated: our rights are the user's, so it starts directly, whatever the shell.
        {false, true, 40u, Road::Direct, 40u, 0, false},
        {false, false, 41u, Road::Direct, 41u, 0, false},
        {false, false, failed, Road::Direct, std::nullopt, 2, false},
        // Elevated: only under the shell; never directly, even when that start fails.
        {true, true, 42u, Road::UnderShell, 42u, 0, false},
        {true, true, Error{"Windows could not start the program.", 5}, Road::UnderShell, std::nullopt, 5, true},
        {true, false, 43u, Road::None, std::nullopt, 0, true},
    };
    for (const Case& c : cases) {
        Road taken = Road::None;
        const Result<uint32_t> got = helper_start(c.elevated, c.shell_found, [&](bool as_user) {
            EXPECT_EQ(taken, Road::None) << "started twice";
            taken = as_user ? Road::UnderShell : Road::Direct;
            return c.start;
        });
        const std::string where = std::to_string(c.elevated) + std::to_string(c.shell_found);
        EXPECT_EQ(taken, c.road) << where;
        ASSERT_EQ(static_cast<bool>(got), c.pid.has_value()) << where;
        if (got) {
            EXPECT_EQ(*got, *c.pid) << where;
            continue;
        }
        EXPECT_EQ(got.error().code, c.code) << where;
        EXPECT_EQ(got.error().message.find("not started as you") != std::string::npos, c.refused) << where;
    }
}

// An elevated process may refuse a program that is not the right to wait for it (integrity
// levels, which Wine lacks): refused with access denied it still runs; with 87 (no such
// process) it has ended.
TEST(RefusedWait, ByErrorCode) {
    const struct {
        uint32_t error;
        RefusedWait verdict;
    } cases[] = {
        {87, RefusedWait::Ended}, {5, RefusedWait::Running}, {6, RefusedWait::Failed}, {0, RefusedWait::Failed},
    };
    for (const auto& c : cases) EXPECT_EQ(refused_wait(c.error), c.verdict) << c.error;
}

// Whose environment a program started with the desktop shell's rights gets, from whether the
// shell runs as our account. Wine runs one account only, so the decision is held to a table.
TEST(StartEnvironment, TheShellAccountsOwnWhereItIsNotOurs) {
    const struct {
        std::optional<bool> same_account;
        StartEnvironment environment;
    } cases[] = {
        {true, StartEnvironment::Ours},  // not elevated, or elevated by the person at the desktop
        {false, StartEnvironment::ShellAccount},  // the credentials prompt gave us another account
        {std::nullopt, StartEnvironment::ShellAccount},  // an account that cannot be read is not taken for ours
    };
    for (const auto& c : cases)
        EXPECT_EQ(start_environment(c.same_account), c.environment) << c.same_account.value_or(2);
}
