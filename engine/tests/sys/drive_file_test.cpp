// The drive test's file with every slot in flight at once: each request completes exactly once,
// in its own slot, having moved its own bytes.
#include "sys/drive_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "scratch_folder.h"
#include "sys/elevation.h"
#include "sys/memory_block.h"

#ifdef _WIN32
#include "sys/win.h"
#endif

namespace {

constexpr uint32_t block = 65'536;

// Starts a request in every slot (slot i at block offset_of(i)), then collects the completions:
// how often each slot completed, and whether all of them moved their bytes.
std::vector<int> run_all_slots(DriveFile& file, bool write, unsigned char* buffers, size_t (*offset_of)(size_t),
                               bool& all_ok) {
    for (size_t slot = 0; slot < drive_file_slots; ++slot) {
        EXPECT_TRUE(file.start(slot, write, offset_of(slot) * block, buffers + slot * block, block)) << slot;
    }
    EXPECT_EQ(file.in_flight(), drive_file_slots);
    std::vector<int> completed(drive_file_slots, 0);
    all_ok = true;
    while (const std::optional<DriveCompletion> done = file.wait()) {
        EXPECT_LT(done->slot, drive_file_slots);
        if (done->slot < drive_file_slots) ++completed[done->slot];
        all_ok = all_ok && done->ok;
    }
    EXPECT_EQ(file.in_flight(), 0u);
    return completed;
}

}  // namespace

TEST(DriveFile, EverySlotInFlightCompletesOnceWithItsOwnBytes) {
    const ScratchFolder folder;
    DriveFileRefusal refusal = DriveFileRefusal::None;
    Result<DriveFile> opened = DriveFile::create(folder.file("slots.tmp"), refusal);
    ASSERT_TRUE(opened) << opened.error().message;
    MemoryBlock buffers = MemoryBlock::allocate_for_transfers(drive_file_slots * block);
    ASSERT_TRUE(buffers);
    for (size_t slot = 0; slot < drive_file_slots; ++slot)
        std::fill_n(buffers.data() + slot * block, block, static_cast<unsigned char>(slot + 1));

    bool all_ok = false;
    const std::vector<int> once(drive_file_slots, 1);
    EXPECT_EQ(run_all_slots(*opened, true, buffers.data(), [](size_t slot) { return slot; }, all_ok), once);
    EXPECT_TRUE(all_ok);

    // Read back in the other order: slot i reads the block that slot 31 - i wrote.
    std::fill_n(buffers.data(), buffers.size(), 0);
    EXPECT_EQ(run_all_slots(*opened, false, buffers.data(), [](size_t slot) { return drive_file_slots - 1 - slot; },
                            all_ok),
              once);
    EXPECT_TRUE(all_ok);
    for (size_t slot = 0; slot < drive_file_slots; ++slot) {
        const unsigned char* data = buffers.data() + slot * block;
        const auto expected = static_cast<unsigned char>(drive_file_slots - slot);
        EXPECT_TRUE(std::all_of(data, data + block, [&](unsigned char b) { return b == expected; })) << slot;
    }
    EXPECT_FALSE(opened->wait());  // nothing in flight
}

TEST(DriveFile, AReadThatFindsPartOfItsBytesDoesNotCountAsDone) {
    const ScratchFolder folder;
    DriveFileRefusal refusal = DriveFileRefusal::None;
    Result<DriveFile> opened = DriveFile::create(folder.file("short.tmp"), refusal);
    ASSERT_TRUE(opened) << opened.error().message;
    MemoryBlock buffer = MemoryBlock::allocate(block);
    ASSERT_TRUE(buffer);
    ASSERT_TRUE(opened->start(0, true, 0, buffer.data(), block));
    const std::optional<DriveCompletion> written = opened->wait();
    ASSERT_TRUE(written);
    EXPECT_TRUE(written->ok);
    // The file holds one block: a read from its middle finds half its bytes. Windows may refuse
    // it at once instead of reporting it through the port.
    if (opened->start(3, false, block / 2, buffer.data(), block)) {
        const std::optional<DriveCompletion> read = opened->wait();
        ASSERT_TRUE(read);
        EXPECT_EQ(read->slot, 3u);
        EXPECT_FALSE(read->ok);
    }
    EXPECT_EQ(opened->in_flight(), 0u);
}

#ifdef _WIN32
// Wine runs every program elevated: the test file is made only under a name nobody made, so a
// file already there, or a second name of another file, is neither emptied nor deleted.
TEST(DriveFile, AnElevatedCopyLeavesANameAlreadyThere) {
    ASSERT_TRUE(is_elevated());
    const ScratchFolder folder;
    write_bytes(folder.file("kept.txt"), "kept");
    write_bytes(folder.file("plain.tmp"), "plain");
    ASSERT_TRUE(CreateHardLinkW(to_wide(folder.file("linked.tmp")).c_str(), to_wide(folder.file("kept.txt")).c_str(),
                                nullptr));
    for (const char* name : {"plain.tmp", "linked.tmp"}) {
        DriveFileRefusal refusal = DriveFileRefusal::None;
        EXPECT_FALSE(DriveFile::create(folder.file(name), refusal)) << name;
        EXPECT_EQ(refusal, DriveFileRefusal::Other) << name;
    }
    EXPECT_EQ(read_bytes(folder.file("plain.tmp")), "plain");
    EXPECT_EQ(read_bytes(folder.file("kept.txt")), "kept");
    EXPECT_EQ(read_bytes(folder.file("linked.tmp")), "kept");
}
#endif
