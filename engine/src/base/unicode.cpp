/*
 * Lower-cases and classifies UTF-8 text using generated tables. properties finds a code point's
 * bits by binary search over the packed runs of property_runs, and every classifier here reads
 * those bits. map_case looks first in the sorted multi-character list and then in the step runs.
 * unicode_lower decodes the text one code point at a time and tracks whether the last
 * non-case-ignorable character was cased, so a capital sigma can be given its final form. The
 * white-space helpers also decode code point by code point and cut the view at byte offsets, so a
 * multi-byte character is never split.
 */
#include "base/unicode.h"

#include <algorithm>
#include <span>

#include "base/unicode_tables.h"
#include "base/wide.h"

namespace {
namespace tables = unicode_tables;

// The largest Unicode code point; anything above it has no properties.
constexpr char32_t max_code_point = 0x10FFFF;
constexpr char32_t capital_sigma = 0x03A3;
constexpr char32_t small_sigma = 0x03C3;
constexpr char32_t final_sigma = 0x03C2;

char ascii_lower_char(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

bool is_ascii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

uint32_t properties(char32_t cp) {
    if (cp > max_code_point) return 0;
    const auto runs = tables::property_runs;
    // The last run whose first code point is at most cp; the first run starts at 0.
    const auto next = std::upper_bound(runs.begin(), runs.end(), (static_cast<uint32_t>(cp) << 8) | 0xFF);
    // The 0xFF low byte makes the key at least as large as any entry starting at cp, so next lands
    // on the first entry starting after cp. For example, with entries starting at 0x41 and 0x5B,
    // cp 0x41 gives key 0x41FF and next is the 0x5B entry. Because the first entry starts at 0,
    // next is never begin.
    return *(next - 1) & 0xFF;
}

bool has(char32_t cp, uint32_t property) { return (properties(cp) & property) != 0; }

// Writes the full mapping of cp to out and gives its length (1 to 3).
size_t map_case(char32_t cp, std::span<const tables::CaseRun> runs, std::span<const tables::MultiMapping> multi,
                char32_t out[3]) {
    // Multi-character mappings take precedence over the runs and are searched by their sorted from
    // field.
    const auto m = std::lower_bound(multi.begin(), multi.end(), cp,
                                    [](const tables::MultiMapping& e, char32_t c) { return e.from < c; });
    if (m != multi.end() && m->from == cp) {
        size_t n = 0;
        // Stops at the first zero slot or after three, so n is 2 or 3 here.
        for (; n < m->to.size() && m->to[n] != 0; ++n) out[n] = m->to[n];
        return n;
    }
    // This finds the last run whose first is at most cp. For a run with first 0x100, last 0x12F,
    // step 2 and delta 1, cp 0x102 maps to 0x103, while 0x103 is off the step and maps to itself.
    const auto r = std::upper_bound(runs.begin(), runs.end(), cp,
                                    [](char32_t c, const tables::CaseRun& e) { return c < e.first; });
    out[0] = cp;
    if (r != runs.begin()) {
        const auto& run = *(r - 1);
        if (cp <= run.last && (cp - run.first) % run.step == 0)
            out[0] = static_cast<char32_t>(static_cast<int32_t>(cp) + run.delta);
    }
    return 1;
}

std::u32string map_char(char32_t cp, std::span<const tables::CaseRun> runs,
                        std::span<const tables::MultiMapping> multi) {
    char32_t out[3];
    return std::u32string(out, map_case(cp, runs, multi, out));
}

// Whether the first character from pos on that is not case-ignorable is cased.
bool cased_follows(std::string_view text, size_t pos) {
    // Each decode advances pos, so the loop moves past case-ignorable characters until one decides
    // the answer or the text ends.
    while (pos < text.size()) {
        const uint32_t p = properties(next_code_point(text, pos));
        if (!(p & tables::case_ignorable)) return (p & tables::cased) != 0;
    }
    return false;
}
}  // namespace

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = ascii_lower_char(c);
    return out;
}

bool ascii_iequals(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return ascii_lower_char(x) == ascii_lower_char(y); });
}

bool ascii_istarts_with(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && ascii_iequals(text.substr(0, prefix.size()), prefix);
}

bool ascii_iends_with(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && ascii_iequals(text.substr(text.size() - suffix.size()), suffix);
}

size_t ascii_ifind(std::string_view text, std::string_view word, size_t from) {
    if (from > text.size()) return std::string_view::npos;
    for (size_t pos = from; pos + word.size() <= text.size(); ++pos)
        if (ascii_iequals(text.substr(pos, word.size()), word)) return pos;
    return std::string_view::npos;
}

std::string unicode_lower(std::string_view text) {
    // Pure ASCII holds no sigma and no multi-character mapping, so folding A to Z alone gives the
    // same bytes.
    if (is_ascii(text)) return ascii_lower(text);
    std::string out;
    // This is only a guess, since the output can grow: the two bytes of "İ" become three.
    out.reserve(text.size());
    // Whether the last character before pos that is not case-ignorable is cased: a capital sigma
    // after such a one, with no cased character following (case-ignorable ones skipped), ends a word.
    bool after_cased = false;
    size_t pos = 0;
    while (pos < text.size()) {
        const char32_t cp = next_code_point(text, pos);
        const uint32_t p = properties(cp);
        if (cp < 0x80) {
            out += ascii_lower_char(static_cast<char>(cp));
        } else if (cp == capital_sigma) {
            // pos is already past the sigma here. In "ΟΔΟΣ", Ο comes before the sigma and nothing
            // follows it, so it becomes ς. A sigma at the start of the text or one followed by a
            // letter becomes σ.
            append_utf8(out, after_cased && !cased_follows(text, pos) ? final_sigma : small_sigma);
        } else {
            char32_t mapped[3];
            const size_t n = map_case(cp, tables::lower_runs, tables::lower_multi, mapped);
            for (size_t i = 0; i < n; ++i) append_utf8(out, mapped[i]);
        }
        // A case-ignorable character leaves after_cased as the last other character set it.
        if (!(p & tables::case_ignorable)) after_cased = (p & tables::cased) != 0;
    }
    return out;
}

std::u32string unicode_lower_char(char32_t cp) { return map_char(cp, tables::lower_runs, tables::lower_multi); }

std::u32string unicode_upper_char(char32_t cp) { return map_char(cp, tables::upper_runs, tables::upper_multi); }

bool is_white_space(char32_t cp) { return has(cp, tables::white_space); }

std::string_view trim_white_space(std::string_view text) {
    // begin starts past the end and end starts at 0, so empty or all-white text gives begin >= end
    // and an empty view.
    size_t begin = text.size(), end = 0, pos = 0;
    while (pos < text.size()) {
        const size_t at = pos;
        if (!is_white_space(next_code_point(text, pos))) {
            begin = std::min(begin, at);
            end = pos;
        }
    }
    // substr(0, 0) keeps the result's data pointer inside text.
    return begin < end ? text.substr(begin, end - begin) : text.substr(0, 0);
}

std::string_view trim_white_space_end(std::string_view text) {
    // end is the byte just past the last non-white code point. It stays 0 when there is none.
    size_t end = 0, pos = 0;
    while (pos < text.size())
        if (!is_white_space(next_code_point(text, pos))) end = pos;
    return text.substr(0, end);
}

std::vector<std::string_view> split_white_space(std::string_view text) {
    std::vector<std::string_view> pieces;
    // npos means the scan is not inside a piece.
    size_t start = std::string_view::npos, pos = 0;
    while (pos < text.size()) {
        const size_t at = pos;
        if (is_white_space(next_code_point(text, pos))) {
            if (start != std::string_view::npos) pieces.push_back(text.substr(start, at - start));
            start = std::string_view::npos;
        } else if (start == std::string_view::npos) {
            start = at;
        }
    }
    // Adds the last piece when the text does not end in white space.
    if (start != std::string_view::npos) pieces.push_back(text.substr(start));
    return pieces;
}

bool is_uppercase_letter(char32_t cp) { return has(cp, tables::uppercase); }

bool is_lowercase_letter(char32_t cp) { return has(cp, tables::lowercase); }

bool is_alphabetic(char32_t cp) { return has(cp, tables::alphabetic); }

bool is_numeric(char32_t cp) { return has(cp, tables::numeric); }
