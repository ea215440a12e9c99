#include "hardware/driver_status.h"

#include <gtest/gtest.h>

TEST(DriverStatusText, PlainAndExpandedForms) {
    using D = DriverStatus::Kind;
    using M = ModuleStatus::Kind;
    using S = SuperIoStatus::Kind;
    EXPECT_EQ(driver_status_text({D::Ready, ""}), "Ready");
    EXPECT_EQ(driver_status_text({D::NotInstalled, ""}), "NotInstalled");
    EXPECT_EQ(driver_status_text({D::Refused, ""}), "Refused(\"\")");
    EXPECT_EQ(driver_status_text({D::Refused, "its library would not load"}),
              "Refused(\"its library would not load\")");
    EXPECT_EQ(driver_status_text({D::Refused, "x"}, true), "Refused(\n    \"x\",\n)");
    EXPECT_EQ(driver_status_text({D::NeedsAdmin, ""}, true), "NeedsAdmin");
    EXPECT_EQ(module_status_text({M::Ready, "IntelMSR"}), "Ready(\"IntelMSR\")");
    EXPECT_EQ(module_status_text({M::NotCovered, ""}), "NotCovered");
    EXPECT_EQ(superio_status_text({S::UnknownChip, 54314, ""}), "UnknownChip(54314)");
    EXPECT_EQ(superio_status_text({S::Found, 0, "Nuvoton NCT6798D"}), "Found(\"Nuvoton NCT6798D\")");
    EXPECT_EQ(superio_status_text({S::NoChip, 0, ""}), "NoChip");
}

TEST(DriverStatusText, ReasonsAreEscapedOntoOneLine) {
    const struct {
        std::string text;
        const char* quoted;
    } cases[] = {
        {"say \"hi\"\n", R"("say \"hi\"\n")"},
        {"a\\b\t\r", R"("a\\b\t\r")"},
        {std::string("nul\0x", 5), R"("nul\0x")"},
        {"bell\x07", R"("bell\u{7}")"},
        {"zero\u200Bwidth", R"("zero\u{200b}width")"},
        {"Größe °C", "\"Größe °C\""},
        {"bad\xFF", "\"bad\xEF\xBF\xBD\""},
    };
    for (const auto& c : cases) EXPECT_EQ(quoted_text(c.text), c.quoted);
}

TEST(DriverErrorText, KnownCodesAndWrappedStatus) {
    const struct {
        uint32_t code;
        const char* text;
    } cases[] = {
        {0x80070002, "its driver is not running"}, {0x80070003, "its driver is not running"},
        {0x80070005, "Windows refused access"},    {0x80070032, "it does not support this"},
        {0xC00000BB, "it does not support this"},  {0xD00000BB, "it does not support this"},
        {0x80070057, "it refused the request"},    {0xC000000D, "it refused the request"},
        {0xC0000022, "access was denied"},         {0xD0000022, "access was denied"},
        {0x8000FFFF, "error 8000FFFF"},            {0xD0001234, "error C0001234"},
        {0x00000001, "error 00000001"},
    };
    for (const auto& c : cases) EXPECT_EQ(driver_error_text(c.code), c.text) << std::hex << c.code;
}
