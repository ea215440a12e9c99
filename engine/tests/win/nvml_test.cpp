// NVIDIA's library through the real loader under Wine, on stand-ins built beside the tests and
// copied to where Windows keeps the library: the figures come from the library's own entry
// points, and a library without a required one is refused. (The stand-ins are not signed, so
// the signature answer is the test's.)
#include "hardware/gpu_figures.h"

#include <gtest/gtest.h>

#include "scratch_folder.h"
#include "sys/env.h"
#include "sys/files.h"

namespace {

std::string beside_tests(const char* name) { return join_path(parent_folder(program_file_path()), name); }

// A system folder that holds the stand-in as nvml.dll.
NvidiaLoadEnv env_with(const ScratchFolder& root, const char* stand_in) {
    std::filesystem::create_directories(fs_path(root.file("System32")));
    std::filesystem::copy_file(fs_path(beside_tests(stand_in)), fs_path(join_path(root.file("System32"), "nvml.dll")));
    NvidiaLoadEnv env = real_nvidia_load_env();
    env.system_folder = [folder = root.file("System32")] { return folder; };
    env.signature = [](const std::string&) { return std::optional<FileSignature>({"NVIDIA Corporation", "", true}); };
    return env;
}

HardwareInfo nvidia_card() {
    HardwareInfo inventory;
    GraphicsCard card;
    card.name = "NVIDIA Test GPU";
    inventory.graphics.push_back(card);
    return inventory;
}

}  // namespace

TEST(NvidiaLibrary, TheRealLoaderReadsTheLibrarysEntryPoints) {
    const ScratchFolder root;
    std::optional<NvidiaSession> session = open_nvidia_session(env_with(root, "fake_nvml.dll"), nvidia_card());
    ASSERT_TRUE(session);
    ASSERT_EQ(session->devices().size(), 1u);
    EXPECT_EQ(session->devices()[0].name, "NVIDIA Test GPU");
    const std::optional<NvidiaFigures> figures = nvidia_figures(*session, "NVIDIA Test GPU");
    ASSERT_TRUE(figures);
    EXPECT_EQ(figures->temperature, 47.0f);
    EXPECT_EQ(figures->memory_total, 4ull << 30);
    EXPECT_EQ(figures->memory_used, 1ull << 30);
    EXPECT_FALSE(figures->core_clock);  // the stand-in does not export it
    EXPECT_EQ(figures->driver_version, "");
    session.reset();  // shut down and unloaded before the folder goes
}

TEST(NvidiaLibrary, ALibraryWithoutARequiredEntryPointIsNotUsed) {
    const ScratchFolder root;
    EXPECT_FALSE(open_nvidia_session(env_with(root, "fake_nvml_nocount.dll"), nvidia_card()));
    const ScratchFolder empty;
    NvidiaLoadEnv missing = real_nvidia_load_env();
    missing.system_folder = [folder = empty.path()] { return folder; };
    EXPECT_FALSE(open_nvidia_session(missing, nvidia_card()));
}
