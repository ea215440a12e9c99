/*
 * Builds short texts for display and ordering: a name's initial, a case-insensitive comparison, a
 * search key, an article for a number and an open-failure message. Each walks UTF-8 with
 * next_code_point and relies on unicode.h for case mapping and character classes. FoldedReader
 * hands out a text's lower-case mapping one code point at a time, so compare_folded never builds
 * folded copies.
 */
#include "base/wording.h"

#include <fmt/format.h>

#include "base/result.h"
#include "base/unicode.h"
#include "base/wide.h"

namespace {

bool is_ascii_letter_or_digit(char32_t cp) {
    return (cp >= U'a' && cp <= U'z') || (cp >= U'A' && cp <= U'Z') || (cp >= U'0' && cp <= U'9');
}

bool counts_as_initial(char32_t cp) {
    if (is_ascii_letter_or_digit(cp)) return true;
    // Below these bounds only the ASCII test decides.
    return (cp >= 0xAA && is_alphabetic(cp)) || (cp >= 0xB2 && is_numeric(cp));
}

}  // namespace

std::string name_initial(std::string_view text) {
    for (size_t pos = 0; pos < text.size();) {
        const char32_t cp = next_code_point(text, pos);
        // Leading characters that are neither letters nor digits are skipped, so "-- abc" gives
        // "A".
        if (!counts_as_initial(cp)) continue;
        std::string out;
        if (cp >= U'a' && cp <= U'z') {
            out += static_cast<char>(cp - U'a' + U'A');
        } else if (cp >= 0xB5) {
            for (char32_t upper : unicode_upper_char(cp)) append_utf8(out, upper);
        } else {
            append_utf8(out, cp);
        }
        return out;
    }
    return "?";
}

namespace {

// Walks a text's lower-cased code points one at a time.
class FoldedReader {
public:
    explicit FoldedReader(std::string_view text) : text_(text) {}
    // The next code point, or none at the end.
    bool next(char32_t& out) {
        // Refills held_ once it is used up. Each fill holds one to three code points.
        while (held_at_ >= held_.size()) {
            if (pos_ >= text_.size()) return false;
            const char32_t cp = next_code_point(text_, pos_);
            held_at_ = 0;
            if (cp < 0x80) {
                held_.assign(1, cp >= U'A' && cp <= U'Z' ? cp - U'A' + U'a' : cp);
            } else {
                held_ = unicode_lower_char(cp);
            }
        }
        out = held_[held_at_++];
        return true;
    }

private:
    std::string_view text_;
    size_t pos_ = 0;
    std::u32string held_;
    size_t held_at_ = 0;
};

}  // namespace

int compare_folded(std::string_view a, std::string_view b) {
    FoldedReader left(a);
    FoldedReader right(b);
    for (;;) {
        char32_t x = 0;
        char32_t y = 0;
        const bool has_x = left.next(x);
        const bool has_y = right.next(y);
        // A prefix comes first: "ab" against "abc" gives -1.
        if (!has_x || !has_y) return has_x ? 1 : (has_y ? -1 : 0);
        // This compares raw code points, so "Ä" folds to U+00E4 and sorts after "z".
        if (x != y) return x < y ? -1 : 1;
    }
}

std::string int_text(int64_t value) { return fmt::format("{}", value); }

std::string_view article_for(uint64_t number) {
    // Said in groups of three digits: the leading group decides ("eleven thousand").
    uint64_t lead = number;
    while (lead >= 1000) lead /= 1000;
    if (lead == 11 || lead == 18) return "an";
    while (lead >= 10) lead /= 10;
    return lead == 8 ? "an" : "a";
}

std::string fold_for_search(std::string_view text) {
    std::string kept;
    for (size_t pos = 0; pos < text.size();) {
        const char32_t cp = next_code_point(text, pos);
        // Filtering comes before lower-casing, so the sigma rule sees the joined text. In "ΟΔΟΣ
        // ΑΒ", Σ is followed by Α and becomes σ.
        if (is_alphabetic(cp) || is_numeric(cp)) append_utf8(kept, cp);
    }
    return unicode_lower(kept);
}

std::string did_not_open_text(std::string_view what, const Error& error) {
    std::string why = error.message;
    while (why.ends_with('.')) why.pop_back();
    if (error.code != 0) why += fmt::format(" (error {})", error.code);
    return fmt::format("{} did not open: {}.", what, why);
}
