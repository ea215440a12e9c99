#include "sys/theme.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace {

constexpr const wchar_t* theme_scratch = L"Software\\VarnokeTest";
const std::string scratch_key = "Software\\VarnokeTest";
constexpr RegistryKey scratch_registry_key{RegistryRoot::CurrentUser, "Software\\VarnokeTest"};

class ThemeKey {
public:
    ThemeKey() {
        RegDeleteTreeW(HKEY_CURRENT_USER, theme_scratch);
        ok_ = RegCreateKeyExW(HKEY_CURRENT_USER, theme_scratch, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr) ==
              ERROR_SUCCESS;
    }
    ~ThemeKey() {
        if (key_) RegCloseKey(key_);
        RegDeleteTreeW(HKEY_CURRENT_USER, theme_scratch);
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
    ThemeKey key;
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
    ThemeKey key;
    ASSERT_TRUE(key.ok());
    const wchar_t text[] = L"font.ttf";
    ASSERT_TRUE(key.set(L"Font", REG_SZ, text, sizeof(text)));
    ASSERT_TRUE(key.set(L"Empty", REG_BINARY, nullptr, 0));

    EXPECT_EQ(reg_value_size(RegistryRoot::CurrentUser, scratch_key, "Font"), sizeof(text));
    EXPECT_EQ(reg_value_size(RegistryRoot::CurrentUser, scratch_key, "Empty"), 0u);
    EXPECT_FALSE(reg_value_size(RegistryRoot::CurrentUser, scratch_key, "Missing"));
}

TEST(ThemeWin, TheThreeReadingsOnAScratchKey) {
    ThemeKey key;
    ASSERT_TRUE(key.ok());
    EXPECT_EQ(read_accent_palette(scratch_registry_key), std::nullopt);
    EXPECT_FALSE(fluent_icon_font_installed(scratch_registry_key));
    EXPECT_EQ(read_apps_use_light_theme(scratch_registry_key), std::nullopt);

    std::vector<uint8_t> palette(64);
    for (size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<uint8_t>(0x80 + i);
    const wchar_t file[] = L"SegoeIcons.ttf";
    const DWORD light = 1;
    ASSERT_TRUE(key.set(L"AccentPalette", REG_BINARY, palette.data(), 64));
    ASSERT_TRUE(key.set(L"Segoe Fluent Icons (TrueType)", REG_SZ, file, sizeof(file)));
    ASSERT_TRUE(key.set(L"AppsUseLightTheme", REG_DWORD, &light, sizeof(light)));
    EXPECT_EQ(read_accent_palette(scratch_registry_key), palette);
    EXPECT_TRUE(fluent_icon_font_installed(scratch_registry_key));
    EXPECT_EQ(read_apps_use_light_theme(scratch_registry_key), 1u);

    const DWORD dark = 0;
    ASSERT_TRUE(key.set(L"AccentPalette", REG_BINARY, palette.data(), 31));
    ASSERT_TRUE(key.set(L"Segoe Fluent Icons (TrueType)", REG_SZ, nullptr, 0));
    ASSERT_TRUE(key.set(L"AppsUseLightTheme", REG_DWORD, &dark, sizeof(dark)));
    EXPECT_EQ(read_accent_palette(scratch_registry_key), std::vector<uint8_t>(palette.begin(), palette.begin() + 31));
    EXPECT_FALSE(fluent_icon_font_installed(scratch_registry_key));
    EXPECT_EQ(read_apps_use_light_theme(scratch_registry_key), 0u);

    // A DWORD stored as text is not a DWORD.
    const wchar_t text[] = L"1";
    ASSERT_TRUE(key.set(L"AppsUseLightTheme", REG_SZ, text, sizeof(text)));
    EXPECT_EQ(read_apps_use_light_theme(scratch_registry_key), std::nullopt);
}

TEST(ThemeWin, WinesOwnKeysKeepTheDefaults) {
    // Wine's prefix has no accent palette, no Fluent font and no AppsUseLightTheme.
    EXPECT_EQ(read_accent_palette(), std::nullopt);
    EXPECT_FALSE(fluent_icon_font_installed());
    EXPECT_EQ(read_apps_use_light_theme(), std::nullopt);
}

// Windows broadcasts WM_SETTINGCHANGE for many settings; only "ImmersiveColorSet" is the apps'
// light or dark choice.
TEST(ThemeWin, SchemeChangeMessages) {
    const wchar_t* colour_set = L"ImmersiveColorSet";
    const wchar_t* other_area = L"intl";
    const struct {
        UINT message;
        const wchar_t* area;
        bool change;
    } cases[] = {
        {WM_SETTINGCHANGE, colour_set, true},
        {WM_SETTINGCHANGE, other_area, false},
        {WM_SETTINGCHANGE, L"ImmersiveColorSetX", false},
        {WM_SETTINGCHANGE, nullptr, false},
        {WM_THEMECHANGED, colour_set, false},
    };
    for (const auto& c : cases) {
        MSG msg{};
        msg.message = c.message;
        msg.lParam = reinterpret_cast<LPARAM>(c.area);
        EXPECT_EQ(is_colour_scheme_change(&msg), c.change) << c.message << ' ' << (c.area ? "area" : "none");
    }
    EXPECT_FALSE(is_colour_scheme_change(nullptr));
}
