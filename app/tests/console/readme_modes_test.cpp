// The README's table of console modes names exactly the program's modes: each word it lists
// starts a mode, and every mode is listed.

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "console/console_modes.h"
#include "hardware/driver_library.h"
#include "hardware/part_sections.h"
#include "utf8_paths.h"

namespace {

// The first-column cells of the table under "## Console modes".
std::vector<std::string> mode_cells(const std::string& readme) {
    const size_t start = readme.find("\n## Console modes");
    const size_t end = readme.find("\n## ", start + 1);
    std::istringstream section(readme.substr(start, end - start));
    std::vector<std::string> cells;
    for (std::string line; std::getline(section, line);) {
        if (!line.starts_with("| `")) continue;
        cells.push_back(line.substr(2, line.find(" | ", 2) - 2));
    }
    return cells;
}

std::string readme_text() {
    std::ifstream file = open_for_reading(VARNOKE_SOURCE_DIR "/README.md");
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(Readme, ConsoleModeTableMatchesTheProgram) {
    std::ifstream file = open_for_reading(VARNOKE_SOURCE_DIR "/README.md");
    ASSERT_TRUE(file) << "README.md not found";
    const std::string readme((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::vector<std::string> cells = mode_cells(readme);
    ASSERT_FALSE(cells.empty());

    std::set<ConsoleMode> listed;
    for (const std::string& cell : cells) {
        // Each code span's first word: "`--act undo --entry <n>`, `--log`" names --act and --log.
        for (size_t at = cell.find("`--"); at != std::string::npos; at = cell.find("`--", at + 1)) {
            const size_t end = cell.find_first_not_of("abcdefghijklmnopqrstuvwxyz-", at + 1);
            const std::string word = cell.substr(at + 1, end - at - 1);
            const std::optional<ConsoleLaunch> launch = find_console_mode({word});
            ASSERT_TRUE(launch) << word << " is not a console mode";
            listed.insert(launch->mode);
        }
    }
    for (int mode = static_cast<int>(ConsoleMode::Dump); mode <= static_cast<int>(ConsoleMode::ActOrLog); ++mode) {
        EXPECT_TRUE(listed.contains(static_cast<ConsoleMode>(mode))) << "mode " << mode << " is missing from the README";
    }
}

// The README speaks of the sensor driver as this build does: without the driver's modules it names
// no sensor set-up among the buttons that go online, and quotes what the program says instead.
TEST(Readme, SensorsAsThisBuildHasThem) {
    std::string flat;
    for (const char c : readme_text()) {
        if (c == '\n' || c == ' ') {
            if (!flat.ends_with(' ')) flat += ' ';
        } else {
            flat += c;
        }
    }
    ASSERT_NE(flat.find("## Privacy"), std::string::npos);
    if (driver_modules_built_in()) GTEST_SKIP() << "this build carries the sensor driver's modules";
    EXPECT_EQ(flat.find("Set up sensors"), std::string::npos);
    EXPECT_NE(flat.find(no_sensor_modules_text), std::string::npos);
}
