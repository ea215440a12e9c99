#include "console/hardware_mode.h"

#include <gtest/gtest.h>

TEST(HardwareMode, SummaryThenSectionsWithRowsAndNotes) {
    const std::vector<PartSection> sections = {
        {"Processor", "Wine CPU", {{"Cores", "8 cores, 8 threads", "More cores help.", 0}, {"Temperature", "On the Sensors tab", "", 0}}},
        {"Wired network", "eth0", {{"Link", "0 Mbps", "The speed.", 0}}},
    };
    EXPECT_EQ(hardware_report_text("This PC has an 8-core processor.", sections),
              "This PC has an 8-core processor.\n"
              "\nProcessor: Wine CPU\n"
              "  Cores: 8 cores, 8 threads\n"
              "      More cores help.\n"
              "  Temperature: On the Sensors tab\n"
              "\nWired network: eth0\n"
              "  Link: 0 Mbps\n"
              "      The speed.\n");
}
