// The real driver library loader under Wine, on stand-in libraries signed in the run: only the
// driver publisher's signature loads, the version entry point may be missing, and the loaded
// entry points are the library's.
#include "hardware/driver_loader.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "sys/sensor_driver.h"
#include "signed_files.h"

namespace {

std::string reason_of(const std::variant<DriverLibraryRef, std::string>& loaded) {
    if (const auto* reason = std::get_if<std::string>(&loaded)) return *reason;
    return {};
}

}  // namespace

TEST(DriverLoader, LoadsOnlyTheDriverPublishersLibrary) {
    if (signed_file("fake_pawnio").empty()) GTEST_SKIP() << "VARNOKE_SIGNED_FILES is not set (ctest sets it)";
    EXPECT_EQ(reason_of(load_driver_library(signed_file("unsigned-lib"))), "its library could not be checked");
    EXPECT_EQ(reason_of(load_driver_library(signed_file("other-lib"))), "its library is not signed by tervalk");
    EXPECT_EQ(reason_of(load_driver_library(signed_file("missing"))), "its library could not be checked");

    const auto loaded = load_driver_library(signed_file("fake_pawnio"));
    ASSERT_EQ(reason_of(loaded), "");
    const DriverLibraryRef library = std::get<DriverLibraryRef>(loaded);
    ASSERT_TRUE(library->version);
    uint32_t version = 0;
    EXPECT_EQ(library->version(&version), 0);
    EXPECT_EQ(driver_version_text(version), "2.0.1");
    DriverHandle handle = nullptr;
    ASSERT_EQ(library->open(&handle), 0);
    const ModuleAnswer msr = call_module(*library, handle, {ModuleFunction::ReadMsr, 0x19C, 0});
    ASSERT_TRUE(msr.ok());
    EXPECT_EQ(msr.word, uint64_t{0x19D});
    const ModuleAnswer smn = call_module(*library, handle, {ModuleFunction::ReadSmn, 0x59800, 0});
    EXPECT_FALSE(smn.ok());
    EXPECT_EQ(smn.hresult, 0xD00000BBu);
    EXPECT_EQ(library->close(handle), 0);

    const auto without_version = load_driver_library(signed_file("fake_pawnio_noversion"));
    ASSERT_EQ(reason_of(without_version), "");
    EXPECT_FALSE(std::get<DriverLibraryRef>(without_version)->version);
}

TEST(DriverLoader, PicksTheUninstallFolderThenProgramFiles) {
    if (signed_file("fake_pawnio").empty()) GTEST_SKIP() << "VARNOKE_SIGNED_FILES is not set (ctest sets it)";
    const auto has_library = [](const std::string& folder) { return is_plain_file(folder + "\\PawnIOLib.dll"); };
    EXPECT_EQ(pick_pawnio_folder("\"" + signed_file("fake_pawnio") + "\"", std::nullopt, has_library),
              signed_file("fake_pawnio"));
    EXPECT_EQ(pick_pawnio_folder(signed_file("missing"), std::nullopt, has_library), std::nullopt);
    EXPECT_TRUE(program_files_folder());
}
