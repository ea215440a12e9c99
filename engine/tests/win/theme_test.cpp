#include "sys/theme.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace {

constexpr const wchar_t* scratch = L"Software\\VarnokeThemeTest";
const std::string scratch_key = "Software\\VarnokeThemeTest";

class ScratchKey {
public:
    ScratchKey() {
        RegDeleteTreeW(HKEY_CURRENT_USER, scratch);
        ok_ = RegCreateKeyExW(HKEY_CURRENT_USER, scratch, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr) ==
              ERROR_SUCCESS;
    }
    ~ScratchKey() {
        if (key_) RegCloseKey(key_);
        RegDeleteTreeW(HKEY_CURRENT_USER, scratch);
    }
    bool ok() const { return ok_; }
    bool set(const wchar_t* name, DWORD type, const void* data, DWORD size) {
        return RegSetValueExW(key_, name, 0, type, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
    }

private:
    HKEY key_ = nullptr;
    bool ok_ = false;
};

}  // namespace

TEST(ThemeWin, ReadsBinaryValuesUpToTheBuffer) {
    ScratchKey key;
    ASSERT_TRUE(key.ok());
    std::vector<uint8_t> palette(32);
    for (size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<uint8_t>(i * 3);
    const std::vector<uint8_t> long_value(65, 7);
    const DWORD number = 5;
    ASSERT_TRUE(key.set(L"Palette", REG_BINARY, palette.data(), 32));
    ASSERT_TRUE(key.set(L"Long", REG_BINARY, long_value.data(), 65));
    ASSERT_TRUE(key.set(L"Number", REG_DWORD, &number, sizeof(number)));

    EXPECT_EQ(reg_get_binary(RegistryRoot::CurrentUser, scratch_key, "Palette", 64), palette);
    EXPECT_FALSE(reg_get_binary(RegistryRoot::CurrentUser, scratch_key, "Long", 64));
    EXPECT_FALSE(reg_get_binary(RegistryRoot::CurrentUser, scratch_key, "Number", 64));
    EXPECT_FALSE(reg_get_binary(RegistryRoot::CurrentUser, scratch_key, "Missing", 64));
}

TEST(ThemeWin, ValueSizes) {
    ScratchKey key;
    ASSERT_TRUE(key.ok());
    const wchar_t text[] = L"font.ttf";
    ASSERT_TRUE(key.set(L"Font", REG_SZ, text, sizeof(text)));
    ASSERT_TRUE(key.set(L"Empty", REG_BINARY, nullptr, 0));

    EXPECT_EQ(reg_value_size(RegistryRoot::CurrentUser, scratch_key, "Font"), sizeof(text));
    EXPECT_EQ(reg_value_size(RegistryRoot::CurrentUser, scratch_key, "Empty"), 0u);
    EXPECT_FALSE(reg_value_size(RegistryRoot::CurrentUser, scratch_key, "Missing"));
}

TEST(ThemeWin, StartUpReadingsUseTheirKeys) {
    // The test's own Wine prefix: the values are written, read through the start-up readers and
    // removed again.
    const wchar_t* accent_key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Accent";
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, accent_key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    std::vector<uint8_t> palette(32, 0x40);
    palette[4] = 0x11;
    ASSERT_EQ(RegSetValueExW(key, L"AccentPalette", 0, REG_BINARY, palette.data(), 32), ERROR_SUCCESS);
    EXPECT_EQ(read_accent_palette(), palette);
    RegDeleteValueW(key, L"AccentPalette");
    EXPECT_FALSE(read_accent_palette());
    RegCloseKey(key);

    const wchar_t* fonts_key = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";
    const wchar_t* font = L"Segoe Fluent Icons (TrueType)";
    HKEY fonts = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, fonts_key, 0, KEY_ALL_ACCESS, &fonts) != ERROR_SUCCESS) {
        GTEST_SKIP() << "the machine's font list cannot be written here";
    }
    const wchar_t file[] = L"SegoeIcons.ttf";
    ASSERT_EQ(RegSetValueExW(fonts, font, 0, REG_SZ, reinterpret_cast<const BYTE*>(file), sizeof(file)), ERROR_SUCCESS);
    EXPECT_TRUE(fluent_icon_font_installed());
    RegDeleteValueW(fonts, font);
    EXPECT_FALSE(fluent_icon_font_installed());
    RegCloseKey(fonts);
}
