/*
 * Names a drive's maker from its model text and builds short drive labels and decimal size texts.
 * drive_label calls drive_maker for the chosen drive and for every other drive, and adds
 * decimal_size_text's figure only when makers repeat.
 */
#include "hardware/inventory.h"

#include <fmt/format.h>

#include "base/unicode.h"

namespace {

struct MakerWord {
    std::string_view word;
    std::string_view maker;
};

constexpr MakerWord maker_words[] = {
    {"WD", "WD"},           {"WDC", "WD"},         {"WESTERN", "WD"},          {"SK", "SK hynix"},
    {"SKHYNIX", "SK hynix"}, {"TEAM", "Teamgroup"}, {"TEAMGROUP", "Teamgroup"}, {"INTEL", "Intel"},
    {"LEXAR", "Lexar"},     {"KIOXIA", "Kioxia"},  {"MICRON", "Micron"},       {"SAMSUNG", "Samsung"},
    {"CRUCIAL", "Crucial"}, {"SEAGATE", "Seagate"}, {"TOSHIBA", "Toshiba"},    {"SANDISK", "SanDisk"},
    {"CORSAIR", "Corsair"}, {"SABRENT", "Sabrent"}, {"PATRIOT", "Patriot"},    {"KINGSTON", "Kingston"},
};

bool digit_at(std::string_view word, size_t at) { return word.size() > at && word[at] >= '0' && word[at] <= '9'; }

}  // namespace

// The first word is upper-cased in ASCII and matched whole against maker_words, then by
// model-number prefix: "ct500p3" gives "Crucial", but "CTX" has no digit after "CT", so it falls
// through and comes back as written.
std::string drive_maker(std::string_view model) {
    const auto words = split_white_space(model);
    if (words.empty()) return {};
    const std::string_view word = words.front();
    std::string upper(word);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    for (const auto& entry : maker_words)
        if (upper == entry.word) return std::string(entry.maker);
    const std::string_view u = upper;
    if (u.starts_with("CT") && digit_at(u, 2)) return "Crucial";
    if (u.starts_with("ST") && digit_at(u, 2)) return "Seagate";
    if (u.starts_with("MZ")) return "Samsung";
    if (u.starts_with("SNV") || u.starts_with("SA400") || u.starts_with("SKC")) return "Kingston";
    if (u.starts_with("HFM") || u.starts_with("HFS")) return "SK hynix";
    return std::string(word);
}

// An out-of-range index gives an empty label. Two drives whose models both start "Samsung" become
// "Samsung 1 TB" and "Samsung 500 GB".
std::string drive_label(const std::vector<DriveInfo>& drives, size_t index) {
    if (index >= drives.size()) return {};
    const DriveInfo& drive = drives[index];
    const std::string maker = drive_maker(drive.model);
    if (maker.empty()) return fmt::format("Drive {}", drive.device_number);
    for (size_t i = 0; i < drives.size(); ++i)
        if (i != index && drive_maker(drives[i].model) == maker)
            return fmt::format("{} {}", maker, decimal_size_text(drive.size_bytes));
    return maker;
}

// 2,000,000,000,000 bytes first format as "2.0 TB" and then lose the ".0"; 1,500,000,000,000 bytes
// stay "1.5 TB".
std::string decimal_size_text(uint64_t bytes) {
    const double g = static_cast<double>(bytes) / 1e9;
    if (g < 1000) return fmt::format("{:.0f} GB", g);
    std::string text = fmt::format("{:.1f} TB", g / 1000);
    if (text.ends_with(".0 TB")) text.replace(text.size() - 5, 5, " TB");
    return text;
}
