/*
 * Tests the process search. parse_search turns typed text into lower-cased words and typed
 * filters, and filter_matches tests one filter against a line's figures. contains_folded and
 * field_contains find a word in a text ignoring case, and match_reason words the note shown for a
 * match found in a hidden field. match_process ties these together for one process, and
 * text_matches_query applies the words to plain texts. The describe helpers only print a query for
 * failure messages.
 */
#include "processes/search.h"

#include <limits>
#include <memory>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace {

// Each variant alternative is tried in turn and ParentFilter is taken as the rest, so an
// alternative not listed here would reach std::get and throw std::bad_variant_access.
std::string describe(const SearchFilter& filter) {
    if (const auto* f = std::get_if<ResourceFilter>(&filter))
        return fmt::format("resource {} op {} threshold {}", static_cast<int>(f->resource), static_cast<int>(f->op),
                           f->threshold);
    if (const auto* f = std::get_if<NameFilter>(&filter)) return "name " + f->text;
    if (const auto* f = std::get_if<PathFilter>(&filter)) return "path " + f->text;
    if (const auto* f = std::get_if<PidFilter>(&filter)) return fmt::format("pid {}", f->pid);
    return fmt::format("parent {}", std::get<ParentFilter>(filter).pid);
}

std::string describe(const SearchQuery& query) {
    std::string out = "words [";
    for (const auto& word : query.words) out += "'" + word + "' ";
    out += "] filters [";
    for (const auto& filter : query.filters) out += describe(filter) + "; ";
    return out + "]";
}

// filter_only, word_only and resource build the one-element queries that most parse cases expect.
SearchQuery filter_only(SearchFilter filter) { return SearchQuery{{}, {std::move(filter)}}; }
SearchQuery word_only(std::string word) { return SearchQuery{{std::move(word)}, {}}; }
SearchQuery resource(SearchResource r, CompareOp op, uint64_t threshold) {
    return filter_only(ResourceFilter{r, op, threshold});
}

// This is the memory threshold expected for a figure beyond the range of uint64_t, as in mem>1e30,
// which clamps to this value instead of staying a word.
constexpr uint64_t u64_max = std::numeric_limits<uint64_t>::max();

// A null facts pointer gives a process with only its name, as the bare case at the end of
// MatchProcess uses.
ProcessInfo process_with(std::string name, std::shared_ptr<ProcessFacts> facts) {
    ProcessInfo process;
    process.name = std::move(name);
    process.facts = std::move(facts);
    return process;
}

}  // namespace

// The operators are >=, >, <, <=, = and ==, and keywords ignore case. pid and parent also take a
// colon, while name and path take only a colon and lower-case their text.
TEST(Search, ParseSearch) {
    using R = SearchResource;
    using Op = CompareOp;
    struct Case {
        const char* text;
        SearchQuery query;
    };
    // Processor and GPU thresholds are kept in hundredths of a percent: 5 gives 500, 50% gives
    // 5000, 0.5 gives 50, and 0.005 gives 0.5, which rounds to 1. Memory and disk are bytes with
    // binary units and megabytes by default, so 1.5g is 1.5 × 1024³ = 1,610,612,736 and 512 is
    // 536,870,912. A trailing /s is dropped, twice in 1k/s/s. A pid must fit in 32 bits, so
    // 4294967295 is taken and 4294967296 stays a word.
    const Case cases[] = {
        {"", {}},
        {"  \t ", {}},
        {"CPU>=5", resource(R::Cpu, Op::AtLeast, 500)},
        {"cpu>=5", resource(R::Cpu, Op::AtLeast, 500)},
        {"cpu>50%", resource(R::Cpu, Op::Greater, 5'000)},
        {"cpu>5%%", resource(R::Cpu, Op::Greater, 500)},
        {"gpu>0.5", resource(R::Gpu, Op::Greater, 50)},
        {"cpu>=0.005", resource(R::Cpu, Op::AtLeast, 1)},  // 0.5 rounds away from zero
        {"cpu<.5", resource(R::Cpu, Op::Less, 50)},
        {"cpu>5.", resource(R::Cpu, Op::Greater, 500)},
        {"cpu>+5", resource(R::Cpu, Op::Greater, 500)},
        {"cpu>5e-1", resource(R::Cpu, Op::Greater, 50)},
        {"cpu>-0", resource(R::Cpu, Op::Greater, 0)},
        {"cpu>1e-999", resource(R::Cpu, Op::Greater, 0)},  // too small for a double: zero
        {"mem>1.5g", resource(R::Memory, Op::Greater, 1'610'612'736)},
        {"memory>1.5GB", resource(R::Memory, Op::Greater, 1'610'612'736)},
        {"mem>512", resource(R::Memory, Op::Greater, 536'870'912)},  // megabytes by default
        {"mem>2kb", resource(R::Memory, Op::Greater, 2'048)},
        {"mem<2k", resource(R::Memory, Op::Less, 2'048)},
        {"mem<=3m", resource(R::Memory, Op::AtMost, 3'145'728)},
        {"mem>1e30", resource(R::Memory, Op::Greater, u64_max)},
        {"disk>10mb/s", resource(R::Disk, Op::Greater, 10'485'760)},
        {"disk>1k/s/s", resource(R::Disk, Op::Greater, 1'024)},
        {"handles=1000", resource(R::Handles, Op::Equal, 1'000)},
        {"handles==1000", resource(R::Handles, Op::Equal, 1'000)},
        {"threads<=8", resource(R::Threads, Op::AtMost, 8)},
        {"pid:+42", filter_only(PidFilter{42})},
        {"pid:4294967295", filter_only(PidFilter{4'294'967'295})},
        {"pid=7", filter_only(PidFilter{7})},
        {"parent=7", filter_only(ParentFilter{7})},
        {"Parent:12", filter_only(ParentFilter{12})},
        {"name:Chrome", filter_only(NameFilter{"chrome"})},
        {"path:\\Windows\\", filter_only(PathFilter{"\\windows\\"})},
        // Texts that stay words, lower-cased.
        {"mem>512b", word_only("mem>512b")},  // no "b" unit
        {"threads>1k", word_only("threads>1k")},  // units only for memory and disk
        {"cpu>", word_only("cpu>")},
        {"cpu>-5", word_only("cpu>-5")},
        {"cpu>nan", word_only("cpu>nan")},
        {"cpu>inf", word_only("cpu>inf")},
        {"cpu>1e999", word_only("cpu>1e999")},
        {"cpu>0x10", word_only("cpu>0x10")},
        {"cpu>1,5", word_only("cpu>1,5")},
        {"cpu>.", word_only("cpu>.")},
        {"cpu>5e", word_only("cpu>5e")},
        {"cpu>5%/s", word_only("cpu>5%/s")},  // "%" is removed before "/s"
        {"cpu=>5", word_only("cpu=>5")},
        {">5", word_only(">5")},
        {"network>1", word_only("network>1")},
        {"pid:-1", word_only("pid:-1")},
        {"pid:", word_only("pid:")},
        {"pid:+", word_only("pid:+")},
        {"pid:4294967296", word_only("pid:4294967296")},
        {"pid:4x", word_only("pid:4x")},
        {"name=chrome", word_only("name=chrome")},
        {"name:", word_only("name:")},
        // Words and filters keep their own order; Unicode white space separates.
        {"Foo cpu>5\xE3\x80\x80" "BAR", {{"foo", "bar"}, {ResourceFilter{R::Cpu, Op::Greater, 500}}}},
        {"\xC3\x89" "CLAIR pid:1 name:x", {{"\xC3\xA9" "clair"}, {PidFilter{1}, NameFilter{"x"}}}},
    };
    for (const auto& c : cases) {
        const SearchQuery query = parse_search(c.text);
        // describe(query) puts the parsed result into the failure message next to the typed text.
        EXPECT_EQ(query, c.query) << "'" << c.text << "' gave " << describe(query);
    }
}

TEST(Search, SearchWordsMakesOnlyWords) {
    // search_words splits on white space and lower-cases but recognises no filter, so cpu>5 and
    // pid:1 stay words.
    EXPECT_EQ(search_words(" cpu>5  Foo\tpid:1 "), (SearchQuery{{"cpu>5", "foo", "pid:1"}, {}}));
    EXPECT_EQ(search_words(""), SearchQuery{});
}

TEST(Search, FilterMatches) {
    // The context stands for one line's names, pids, parents and figures. A cpu_share of 0.0501 is
    // 5.01 %, or 501 hundredths.
    MatchContext context;
    context.names = {"Google Chrome", "chrome.exe"};
    context.pids = {10, 11};
    context.parents = {4};
    context.gpu_known = false;
    context.gpu_share = 0.9f;
    context.memory = 536'870'912;
    context.disk = 1'048'575.9;
    context.threads = 30;
    context.handles = 1'000;
    context.cpu_share = 0.0501f;

    struct Case {
        const char* text;
        bool matches;
    };
    // Worked edges: 501 is above the 500 of cpu>5 but not above 501. Memory is exactly 512 MiB, so
    // >= passes and > fails. The disk figure 1,048,575.9 is cut to 1,048,575, just under the
    // 1,048,576 of 1m.
    const Case cases[] = {
        {"cpu>5", true},        // 5.01 %
        {"cpu>5.01", false},    // 501 hundredths, not more
        {"cpu>=5.01", true},
        {"gpu>0", false},       // an unknown GPU share never passes
        {"gpu<1", true},        // ... and counts as 0
        {"mem>=512", true},
        {"mem>512", false},
        {"disk<1m", true},      // cut to whole bytes, not rounded up
        {"disk>=1m", false},
        {"threads=30", true},
        {"handles<1000", false},
        {"name:CHROME.EXE", true},
        {"name:edge", false},
        {"path:chrome", false},  // no path
        {"pid:11", true},
        {"pid:4", false},
        {"parent:4", true},
    };
    for (const auto& c : cases) {
        const SearchQuery query = parse_search(c.text);
        // ASSERT stops the test when a text did not parse to exactly one filter, so filters[0] is
        // never read from an empty list.
        ASSERT_EQ(query.filters.size(), 1u) << c.text;
        EXPECT_EQ(filter_matches(query.filters[0], context), c.matches) << c.text;
    }

    // With the GPU share known, 0.9 is 90 percent: above 89.99 but not above 90. The path is set
    // only now, so the earlier path case had none.
    context.gpu_known = true;
    context.path = "C:\\Program Files\\Google\\Chrome\\chrome.exe";
    EXPECT_TRUE(filter_matches(parse_search("gpu>89.99").filters[0], context));
    EXPECT_FALSE(filter_matches(parse_search("gpu>90").filters[0], context));
    EXPECT_TRUE(filter_matches(parse_search("path:\\google\\").filters[0], context));
}

// Positions are byte offsets into the text as given, not into its folded form. In İİ x each İ is
// two bytes in the text though it folds to three, so x is found at 5. An empty word matches at 0,
// even in an empty text.
TEST(Search, ContainsFolded) {
    struct Case {
        const char* text;
        const char* word;
        std::optional<size_t> position;
    };
    const Case cases[] = {
        {"Chrome.exe", "chrome", 0},
        {"xCHROME", "chrome", 1},
        {"anything", "", 0},
        {"", "", 0},
        {"ab", "abc", std::nullopt},
        {"abc", "\xC3\xA9", std::nullopt},                   // a non-ASCII word in ASCII text
        {"\xC3\x89" "clair", "\xC3\xA9" "clair", 0},         // "Éclair"
        {"\xC3\x9C" "n CHROME", "chrome", 4},                // "Ün CHROME": a place in the text as given
        {"\xC4\xB0\xC4\xB0 x", "x", 5},                      // "İİ x": "İ" lower-cases to three bytes
        {"\xE2\x84\xAA" "elvin", "kelvin", 0},               // the Kelvin sign lower-cases to "k"
        {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82", 0},  // final sigma
        {"\xC3\x9C" "ber", "xyz", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(contains_folded(c.text, c.word), c.position) << "'" << c.text << "' / '" << c.word << "'";
}

// In paths and command lines, a match counts only where the word begins a word, meaning the
// character before it is not a letter or digit, including non-ASCII ones such as Ω and ½. A
// rejected match inside xabc does not end the search, so the later abc at byte 14 is found. An
// empty text gives no match here, unlike contains_folded. Other fields, such as Description, match
// at any position.
TEST(Search, PathAndCommandLineMatchAtWordStarts) {
    struct Case {
        HiddenField field;
        const char* text;
        const char* word;
        std::optional<size_t> position;
    };
    const Case cases[] = {
        {HiddenField::Path, "C:\\Tools\\xabc\\run.exe", "abc", std::nullopt},
        {HiddenField::Path, "C:\\Tools\\xabc\\abc.exe", "abc", 14},  // the later match begins a word
        {HiddenField::Path, "abc\\x", "abc", 0},
        {HiddenField::Path, "C:\\1abc", "abc", std::nullopt},        // after a digit
        {HiddenField::Path, "C:\\\xC2\xBD" "abc", "abc", std::nullopt},  // after "½", a number
        {HiddenField::Path, "C:\\\xCE\xA9" "abc", "abc", std::nullopt},  // after "Ω", a letter
        {HiddenField::Path, "C:\\\xC4\xB0\xC4\xB0\xC4\xB0\\abc\\x.exe", "abc", 10},  // "İİİ" before it
        {HiddenField::Path, "", "", std::nullopt},                   // an empty text never matches
        {HiddenField::CommandLine, "app.exe --profile=work", "work", 18},
        {HiddenField::CommandLine, "app.exe --homework", "work", std::nullopt},
        {HiddenField::Description, "Homework helper", "work", 4},    // any position outside paths
    };
    for (const auto& c : cases)
        EXPECT_EQ(field_contains(c.field, c.text, c.word), c.position) << "'" << c.text << "' / '" << c.word << "'";
}

// Each field has its own prefix. A maker is trimmed, repeated final dots become one, and a dot is
// added when none ends it. In both shortened path cases, the part kept after the … is the last 32
// bytes. A cut inside a character is moved back to its start, as in the third case, where 34 bytes
// would be cut at byte 2.
TEST(Search, MatchReason) {
    struct Case {
        HiddenField field;
        const char* text;
        size_t position;
        const char* reason;
    };
    const Case cases[] = {
        {HiddenField::Window, "Inbox - Mail", 0, "Window: Inbox - Mail"},
        {HiddenField::Service, "Print Spooler", 6, "Service: Print Spooler"},
        {HiddenField::FileName, "svchost.exe", 0, "File name: svchost.exe"},
        {HiddenField::Description, "Host Process", 5, "Description: Host Process"},
        {HiddenField::Maker, "  Acme Corp.. ", 0, "Made by Acme Corp."},
        {HiddenField::Maker, "Acme Inc", 0, "Made by Acme Inc."},
        {HiddenField::Path, "C:\\Tools\\abc\\run.exe", 9, "Path: C:\\Tools\\abc\\run.exe"},
        {HiddenField::Path, "C:\\Program Files (x86)\\Common Files\\Vendor Shared\\Updater\\update.exe", 60,
         "Path: \xE2\x80\xA6" "Vendor Shared\\Updater\\update.exe"},
        // The cut falls inside "é" (bytes 1 and 2) and is moved back to its start.
        {HiddenField::Path, "x\xC3\xA9" "0123456789012345678901234567890", 26,
         "Path: \xE2\x80\xA6\xC3\xA9" "0123456789012345678901234567890"},
    };
    for (const auto& c : cases) EXPECT_EQ(match_reason(c.field, c.text, c.position), c.reason) << c.text;
}

// The excerpt keeps 24 bytes before the match and 44 from it onwards, so a match at 100 keeps
// bytes 76 to 143, with a … at each cut end.
TEST(Search, ExcerptOfALongCommandLine) {
    std::string command_line;
    // The letters cycle from a to z, so any wrong offset shows up as a different substring.
    for (int i = 0; i < 200; ++i) command_line += static_cast<char>('a' + i % 26);
    EXPECT_EQ(match_reason(HiddenField::CommandLine, command_line, 100),
              "Started with: \xE2\x80\xA6" + command_line.substr(76, 68) + "\xE2\x80\xA6");

    // White space at the cut is trimmed; no space is added around the "…".
    std::string spaced(200, 'x');
    // The spaces sit on the first and last kept bytes, so trimming leaves 66 of the 68.
    spaced[76] = ' ';
    spaced[143] = ' ';
    EXPECT_EQ(match_reason(HiddenField::CommandLine, spaced, 100),
              "Started with: \xE2\x80\xA6" + std::string(66, 'x') + "\xE2\x80\xA6");
}

// Every word must be found and every filter must pass. Words found in the process name, its detail
// or the line name passed as the second argument need no reason. Otherwise the reason comes from
// the first word that needed a hidden field. For work, the excerpt starts 24 bytes before its
// position 47, at the r of Mailer. The text ends before 44 more bytes, so no closing … is added.
TEST(Search, MatchProcess) {
    auto facts = std::make_shared<ProcessFacts>();
    facts->name = "mailer.exe";
    facts->image_path = "C:\\Program Files\\Mailer\\xabc\\mailer.exe";
    facts->description = "Mail client";
    facts->company = "Acme Corp.";
    facts->command_line = "\"C:\\Program Files\\Mailer\\mailer.exe\" --profile=work";
    ProcessInfo process = process_with("Mailer", facts);
    process.detail = "The program you read your mail in.";
    process.window_titles = {"Quarterly report - Mailer"};
    process.services = {"Mail Sync"};
    process.pid = 42;
    process.cpu_share = 0.1f;

    // plain is a match with no reason shown, while MatchResult{} means no match.
    const MatchResult plain{true, std::nullopt};
    const auto reason = [](std::string text) { return MatchResult{true, std::move(text)}; };
    struct Case {
        const char* search;
        MatchResult result;
    };
    const Case cases[] = {
        {"", plain},
        {"mailer read", plain},  // own name and detail
        {"office", plain},       // the line's name
        {"quarterly", reason("Window: Quarterly report - Mailer")},
        // A second word from a hidden field does not change the reason.
        {"quarterly work", reason("Window: Quarterly report - Mailer")},
        {"work", reason("Started with: \xE2\x80\xA6" "r\\mailer.exe\" --profile=work")},
        {"sync", reason("Service: Mail Sync")},
        {"mailer.exe", reason("File name: mailer.exe")},
        {"client", reason("Description: Mail client")},
        {"acme", reason("Made by Acme Corp.")},
        {"abc", {}},  // only inside a longer name in the path
        {"quarterly nothing", {}},
        {"cpu>5 pid:42", plain},
        {"cpu>5 pid:43", {}},
        {"name:mailer.exe sync", reason("Service: Mail Sync")},
        {"path:xabc", plain},  // a path filter needs no word start
        {"gpu>0", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(match_process(parse_search(c.search), "Office", process), c.result) << c.search;

    // facts is shared with process, so the next search sees this new path. With abc now a whole
    // folder name, it matches at a word start and gives a Path reason.
    facts->image_path = "C:\\Program Files\\Mailer\\abc\\mailer.exe";
    EXPECT_EQ(match_process(parse_search("abc"), "Office", process),
              reason("Path: C:\\Program Files\\Mailer\\abc\\mailer.exe"));

    // Without facts only the names, windows and services are searched.
    const ProcessInfo bare = process_with("Process 7", nullptr);
    EXPECT_EQ(match_process(parse_search("process"), "Other", bare), plain);
    EXPECT_EQ(match_process(parse_search("mailer"), "Other", bare), MatchResult{});
    // With no facts, a path filter has no path to test and fails, even for a one-letter text.
    EXPECT_EQ(match_process(parse_search("path:x"), "Other", bare), MatchResult{});
}

// Every word must appear, ignoring case, in at least one of the texts, not necessarily the same
// one. A query with no words matches even an empty list, while a word checked against no texts
// fails.
TEST(Search, TextMatchesQuery) {
    struct Case {
        const char* filter;
        std::vector<std::string> texts;
        bool matches;
    };
    const Case cases[] = {
        {"foo bar", {"Foo thing", "a BAR"}, true},
        {"foo bar", {"Foo thing", "baz"}, false},
        {"", {"anything"}, true},
        {"  ", {}, true},
        {"foo", {}, false},
        {"\xC3\x89T\xC3\x89", {"summer \xC3\xA9t\xC3\xA9"}, true},  // "ÉTÉ" in "été"
    };
    for (const auto& c : cases) EXPECT_EQ(text_matches_query(c.filter, c.texts), c.matches) << c.filter;
}
