// The plain logic of reading version strings, built in both trees so it is tested natively.
#include "sys/file_version.h"

#include <algorithm>

#include "base/unicode.h"
#include "base/wide.h"

namespace {

std::optional<std::string> pick(std::span<const VersionTranslation> translations, std::u16string_view name,
                                 const VersionQuery& query) {
    for (const VersionTranslation& t : translations) {
        const auto value = query(version_string_path(t, name));
        if (!value) continue;
        const std::u16string_view units(value->data(), std::min(value->find(u'\0'), value->size()));
        const std::string text = utf16_to_utf8(units);
        const std::string_view trimmed = trim_white_space(text);
        if (!trimmed.empty()) return std::string(trimmed);
    }
    return std::nullopt;
}

}  // namespace

std::vector<VersionTranslation> version_translations(std::span<const VersionTranslation> listed) {
    std::vector<VersionTranslation> all(listed.begin(), listed.end());
    all.push_back({0x0409, 0x04B0});
    all.push_back({0x0409, 0x04E4});
    all.push_back({0x0000, 0x04B0});
    return all;
}

std::u16string version_string_path(VersionTranslation translation, std::u16string_view name) {
    std::u16string path = u"\\StringFileInfo\\";
    for (uint16_t value : {translation.language, translation.code_page}) {
        for (int shift = 12; shift >= 0; shift -= 4) path += u"0123456789abcdef"[(value >> shift) & 0xF];
    }
    path += u'\\';
    path += name;
    return path;
}

VersionStrings pick_version_strings(std::span<const VersionTranslation> translations, const VersionQuery& query) {
    return {pick(translations, u"FileDescription", query), pick(translations, u"CompanyName", query)};
}

std::span<const std::byte> value_in_block(std::span<const std::byte> block, const void* value, size_t bytes) {
    const auto start = reinterpret_cast<uintptr_t>(block.data());
    const auto at = reinterpret_cast<uintptr_t>(value);
    if (!value || at < start || at - start >= block.size()) return {};
    const size_t offset = at - start;
    return block.subspan(offset, std::min(bytes, block.size() - offset));
}
