/*
 * Tests reading Windows event logs. It covers pulling text and names out of rendered event XML,
 * wording system events by provider and id, building the XPath and structured queries with their
 * time windows, and merging the Application and System channels into one result. It also checks
 * that a refused query is reported as a failure and that recent problems are counted per program.
 * The log query is passed in as a function, so each test records the channel, query text and limit
 * it is asked for, and it returns fixed raw events.
 */
#include "activity/events.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>

#include "base/times.h"

namespace {

// Builds a minimal rendered event around a provider name and EventData body. The doubled braces
// are fmt's escape for a literal brace. The numeric id is taken from RawEvent, not from this XML.
std::string xml(std::string_view provider, std::string_view data) {
    return fmt::format("<Event xmlns='http://schemas.microsoft.com/win/2004/08/events/event'><System><Provider Name='{}' "
                       "Guid='{{x}}'/><EventID>1</EventID></System><EventData>{}</EventData></Event>",
                       provider, data);
}

// File time counts 100 ns ticks, so one second is ten million ticks. t2020 is that Unix second
// count moved onto the file-time scale.
constexpr uint64_t second = 10'000'000;
constexpr uint64_t t2020 = unix_epoch_file_time + 1'577'836'800ULL * second;  // 2020-01-01

}  // namespace

TEST(FirstDataText, Cases) {
    // Only the first Data element counts, so a self-closing first Data yields empty text even when
    // a later one has text. Surrounding spaces are trimmed. &amp;, &lt; and &gt; are decoded once,
    // so &amp;lt; becomes &lt;, while numeric references and &apos; are left as they are. A
    // missing closing tag reads to the end, and no Data or a cut-off tag gives empty text.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"<EventData><Data>chrome.exe</Data><Data>2</Data></EventData>", "chrome.exe"},
        {"<EventData><Data Name='x'/><Data>b</Data></EventData>", ""},
        {"<EventData><Data> a &amp;lt; b </Data>", "a &lt; b"},
        {"<Data>x &amp; y &gt; &#233;", "x & y > &#233;"},
        {"<Data>&apos;q&apos;</Data>", "&apos;q&apos;"},
        {"no data here", ""},
        {"<Data", ""},
    };
    for (const auto& [x, text] : cases) EXPECT_EQ(first_data_text(x), text) << x;
}

TEST(EventDataPairs, NamesValuesAndEntities) {
    // Names take either quote style. Here &quot; and &apos; are decoded, unlike in
    // first_data_text. A Name whose quote is still open at the tag's '>' gives an empty name, and
    // the last, unclosed Data runs to the end of the input.
    const auto pairs = event_data_pairs(
        "<Data Name=\"ServiceName\">Spooler &quot;x&quot;</Data><Data Name='Empty'/><Data>unnamed</Data>"
        "<Data Name='q>&apos;a&amp;amp;b&apos;</Data><Data Name='Open'>to the end");
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"ServiceName", "Spooler \"x\""}, {"Empty", ""}, {"", "unnamed"}, {"", "'a&amp;b'"}, {"Open", "to the end"}};
    EXPECT_EQ(pairs, expected);
    // The provider is the Name attribute of the Provider element. There is none when Name is
    // absent or its quote never closes.
    EXPECT_EQ(event_provider("<Provider Name=\"Service Control Manager\" />"), "Service Control Manager");
    EXPECT_FALSE(event_provider("<Provider Guid='x'/>"));
    EXPECT_FALSE(event_provider("<Provider Name='open"));
}

TEST(WordSystemEvent, Table) {
    struct Case {
        std::string_view provider;
        uint16_t id;
        std::string_view data;
        EventKind kind;
        std::string_view text;
    };
    // Each row maps a provider and id to a kind and wording. Kernel-Power id 5 is also read as a
    // wake. A blank WakeSourceText falls back to the plain wording. Service change 7040 joins its
    // three params. Driver 20003 joins provider, version and file, and missing data leaves
    // "Installed: " with nothing after it.
    const Case cases[] = {
        {"Microsoft-Windows-Kernel-Power", 41, "", EventKind::LostPower, "Windows stopped without shutting down."},
        {"Microsoft-Windows-Kernel-Power", 42, "", EventKind::Sleep, "The PC went to sleep."},
        {"Microsoft-Windows-Kernel-Power", 107, "", EventKind::Woke, "The PC woke from sleep."},
        {"Microsoft-Windows-Kernel-Power", 5, "", EventKind::Woke, "The PC woke from sleep."},
        {"Microsoft-Windows-Power-Troubleshooter", 1, "", EventKind::Woke, "The PC woke."},
        {"Microsoft-Windows-Power-Troubleshooter", 1, "<Data Name='WakeSourceText'> </Data>", EventKind::Woke, "The PC woke."},
        {"Microsoft-Windows-Power-Troubleshooter", 1, "<Data Name='WakeSourceText'>Power Button</Data>", EventKind::Woke,
         "Woken by: Power Button"},
        {"Microsoft-Windows-Kernel-General", 12, "", EventKind::WindowsStarted, "Windows started."},
        {"Microsoft-Windows-Kernel-General", 13, "", EventKind::WindowsShutDown, "Windows shut down."},
        {"Microsoft-Windows-Kernel-General", 1, "", EventKind::ClockChanged, "The clock was changed."},
        {"Microsoft-Windows-WER-SystemErrorReporting", 1001, "<Data>x</Data>", EventKind::StopError,
         "Windows stopped with an error."},
        {"Service Control Manager", 7045, "<Data Name='servicename'>Spooler</Data>", EventKind::Service, "Installed: Spooler"},
        {"Service Control Manager", 7040,
         "<Data Name='param1'>Print Spooler</Data><Data Name='param2'>auto start</Data><Data Name='param3'>demand "
         "start</Data>",
         EventKind::Service, "Print Spooler: start changed from auto start to demand start"},
        {"Microsoft-Windows-WindowsUpdateClient", 19, "<Data Name='updateTitle'>KB1</Data>", EventKind::Update, "Installed: KB1"},
        {"Microsoft-Windows-WindowsUpdateClient", 20, "<Data Name='updateTitle'>KB2</Data>", EventKind::Update, "Failed: KB2"},
        {"Microsoft-Windows-UserPnp", 20001, "<Data Name='DriverName'>x.inf</Data>", EventKind::Driver, "Installed: x.inf"},
        {"Microsoft-Windows-UserPnp", 20003,
         "<Data Name='DriverName'>x.inf</Data><Data Name='DriverProvider'>Maker</Data><Data Name='DriverVersion'>1.2</Data>",
         EventKind::Driver, "Installed: Maker, 1.2, x.inf"},
        {"Microsoft-Windows-UserPnp", 20001, "", EventKind::Driver, "Installed: "},
    };
    for (const Case& c : cases) {
        // RawEvent is built as file-time ticks, id, then XML. The kind is stored as uint8_t, hence
        // the cast, and the time comes back in Unix seconds.
        const auto e = word_system_event({t2020, c.id, xml(c.provider, c.data)});
        ASSERT_TRUE(e) << c.provider;
        EXPECT_EQ(e->kind, static_cast<uint8_t>(c.kind)) << c.text;
        EXPECT_EQ(e->text, c.text);
        EXPECT_EQ(e->time, 1'577'836'800u);
    }
    // Provider names are matched case-sensitively, and an empty XML string yields no event.
    EXPECT_FALSE(word_system_event({t2020, 1, xml("microsoft-windows-kernel-power", "")}));
    EXPECT_FALSE(word_system_event({t2020, 1, ""}));
    // A file time before the Unix epoch clamps to 0 rather than wrapping around.
    EXPECT_EQ(event_seconds(unix_epoch_file_time - 1), 0u);
}

TEST(ReadSystemEvents, QueriesAndOrder) {
    std::vector<std::tuple<std::string, std::string, size_t>> asked;
    // Records each call. The Application channel answers with raw events newest first.
    const EventQuery query = [&](std::string_view channel, std::string_view q, size_t max) -> Result<std::vector<RawEvent>> {
        asked.emplace_back(channel, q, max);
        if (channel == "Application")
            return std::vector<RawEvent>{{t2020 + 5 * second, 1002, "<Data>hung.exe</Data>"},
                                         {t2020, 1000, "<Data>chrome.exe</Data>"}};
        return std::vector<RawEvent>{{t2020 + 9 * second, 12, xml("Microsoft-Windows-Kernel-General", "")},
                                     {t2020, 1, xml("Unknown", "")}};
    };
    // The end of the window is the start plus 86,399 seconds, so both bounds are inclusive, to the
    // second, within one day.
    const auto events = read_system_events(1'577'836'800, 1'577'923'199, query);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(std::get<0>(asked[0]), "Application");
    EXPECT_EQ(std::get<1>(asked[0]),
              "*[System[Provider[@Name='Application Error' or @Name='Application Hang'] and (EventID=1000 or "
              "EventID=1002) and TimeCreated[@SystemTime>='2020-01-01T00:00:00.000Z' and "
              "@SystemTime<='2020-01-01T23:59:59.000Z']]]");
    // The Application query is capped at 300 events.
    EXPECT_EQ(std::get<2>(asked[0]), 300u);
    EXPECT_EQ(std::get<0>(asked[1]), "System");
    EXPECT_EQ(std::get<1>(asked[1]), system_events_query("TimeCreated[@SystemTime>='2020-01-01T00:00:00.000Z' and "
                                                         "@SystemTime<='2020-01-01T23:59:59.000Z']"));
    // Application events take their first Data text as the text, with kind 3 for id 1002 and kind
    // 2 for id 1000. The Kernel-General 12 event is worded with kind 6, and the unknown provider
    // is dropped. Application events keep their returned order ahead of the System event, even
    // though the System event is newer.
    const std::vector<SystemEvent> expected = {{"hung.exe", 1'577'836'805, 3}, {"chrome.exe", 1'577'836'800, 2},
                                               {"Windows started.", 1'577'836'809, 6}};
    EXPECT_EQ(events.events, expected);
    EXPECT_FALSE(events.failure);
    // Both bounds are formatted with milliseconds and a trailing Z. The upper bound here falls on
    // a leap day.
    EXPECT_EQ(event_time_filter(0, 951'782'400),  // 2000-02-29, a leap day
              "TimeCreated[@SystemTime>='1970-01-01T00:00:00.000Z' and @SystemTime<='2000-02-29T00:00:00.000Z']");
}

// Windows takes at most 20 expressions in one XPath: the System log's selection is a structured
// query, one Select per provider, each selecting that provider's worded ids within the window.
TEST(SystemEventsQuery, OneSelectPerProviderWithinTheLimit) {
    const std::string filter = "TimeCreated[@SystemTime>='a' and @SystemTime<='b']";
    // The filter's '<' and '>' must be escaped inside the XML query; the checks below look for
    // &lt; and &gt; in each Select.
    const std::string query = system_events_query(filter);
    ASSERT_TRUE(query.starts_with("<QueryList><Query Id=\"0\" Path=\"System\"><Select Path=\"System\">"));
    ASSERT_TRUE(query.ends_with("</Select></Query></QueryList>"));
    struct Case {
        std::string_view provider;
        std::string_view ids;
    };
    const Case cases[] = {
        {"Microsoft-Windows-Kernel-Power", "EventID=41 or EventID=42 or EventID=107"},
        {"Microsoft-Windows-Power-Troubleshooter", "EventID=1"},
        {"Microsoft-Windows-Kernel-General", "EventID=1 or EventID=12 or EventID=13"},
        {"Microsoft-Windows-WER-SystemErrorReporting", "EventID=1001"},
        {"Service Control Manager", "EventID=7045 or EventID=7040"},
        {"Microsoft-Windows-WindowsUpdateClient", "EventID=19 or EventID=20"},
        {"Microsoft-Windows-UserPnp", "EventID=20001 or EventID=20003"},
    };
    for (const Case& c : cases) {
        const std::string select = fmt::format(
            "<Select Path=\"System\">*[System[Provider[@Name='{}'] and ({}) and "
            "TimeCreated[@SystemTime&gt;='a' and @SystemTime&lt;='b']]]</Select>",
            c.provider, c.ids);
        EXPECT_NE(query.find(select), std::string::npos) << c.provider;
    }
    size_t selects = 0;
    // Each Select body is scanned in turn. Every comparison, '>=' and '<=' included, holds one
    // '=', so 20 is the cap. The body must contain no raw '<', and the count of Selects must equal
    // the number of providers.
    for (size_t at = query.find("<Select"); at != std::string::npos; at = query.find("<Select", at + 1)) {
        ++selects;
        const size_t body = query.find('>', at) + 1;
        const std::string_view text = std::string_view(query).substr(body, query.find("</Select>", at) - body);
        EXPECT_LE(std::count(text.begin(), text.end(), '='), 20) << text;  // one '=' per comparison
        EXPECT_EQ(text.find('<'), std::string_view::npos) << text;
    }
    EXPECT_EQ(selects, std::size(cases));
}

// A log Windows refuses to query is reported, not read as a log without events.
TEST(ReadSystemEvents, RefusedQueryIsAFailure) {
    // The System channel fails with an error code while the Application channel still answers.
    const EventQuery query = [&](std::string_view channel, std::string_view, size_t) -> Result<std::vector<RawEvent>> {
        if (channel == "System") return Error{"Windows refused the query of its System log.", 15001};
        return std::vector<RawEvent>{{t2020, 1000, "<Data>chrome.exe</Data>"}};
    };
    const SystemEventsRead read = read_system_events(1'577'836'800, 1'577'923'199, query);
    // A failure in one channel keeps the other channel's events and passes on the error's message
    // and code.
    EXPECT_EQ(read.events, (std::vector<SystemEvent>{{"chrome.exe", 1'577'836'800, 2}}));
    ASSERT_TRUE(read.failure);
    EXPECT_EQ(read.failure->message, "Windows refused the query of its System log.");
    EXPECT_EQ(read.failure->code, 15001u);

    // recent_problem_events carries the same failure, and its Application events still come
    // through.
    const RecentProblems problems = recent_problem_events(7, query);
    EXPECT_EQ(problems.events.size(), 1u);
    ASSERT_TRUE(problems.failure);
    EXPECT_EQ(problems.failure->code, 15001u);
}

TEST(EventOrder, NewerThenKindThenText) {
    std::vector<SystemEvent> list = {{"b", 10, 2}, {"a", 10, 2}, {"z", 10, 1}, {"old", 5, 0}, {"new", 20, 13}};
    // Sorts newer times first, then smaller kind, then text. stable_sort is used, though the three
    // keys already separate every item here.
    std::stable_sort(list.begin(), list.end(), event_order);
    const std::vector<SystemEvent> expected = {{"new", 20, 13}, {"z", 10, 1}, {"a", 10, 2}, {"b", 10, 2}, {"old", 5, 0}};
    EXPECT_EQ(list, expected);
}

TEST(RecentProblemEvents, QueriesLimitsAndOrder) {
    std::vector<std::tuple<std::string, std::string, size_t>> asked;
    const EventQuery query = [&](std::string_view channel, std::string_view q, size_t max) -> Result<std::vector<RawEvent>> {
        asked.emplace_back(channel, q, max);
        if (channel == "Application")
            return std::vector<RawEvent>{{300, 1000, "<Data>a.exe</Data>"}, {100, 1002, "<Data>b.exe</Data>"}};
        return std::vector<RawEvent>{{300, 41, "<Data>x</Data>"}, {200, 1001, ""}};
    };
    // Thirty days is 30 × 86,400 × 1000 = 2,592,000,000 ms, the timediff bound. The Application
    // query is capped at 40 and the System query at 20, and in the System query each provider is
    // paired with its own id.
    const auto problems = recent_problem_events(30, query);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(std::get<1>(asked[0]),
              "*[System[Provider[@Name='Application Error' or @Name='Application Hang'] and (EventID=1000 or "
              "EventID=1002) and TimeCreated[timediff(@SystemTime) <= 2592000000]]]");
    EXPECT_EQ(std::get<2>(asked[0]), 40u);
    EXPECT_EQ(std::get<1>(asked[1]),
              "*[System[((Provider[@Name='Microsoft-Windows-Kernel-Power'] and EventID=41) or "
              "(Provider[@Name='Microsoft-Windows-WER-SystemErrorReporting'] and EventID=1001)) and "
              "TimeCreated[timediff(@SystemTime) <= 2592000000]]]");
    EXPECT_EQ(std::get<2>(asked[1]), 20u);
    // The merged list runs newest first. At time 300 the application crash comes before the power
    // loss, and System problems carry an empty program name.
    const std::vector<ProblemEvent> expected = {{"a.exe", 300, ProblemKind::AppCrashed},
                                                {"", 300, ProblemKind::LostPower},
                                                {"", 200, ProblemKind::StopError},
                                                {"b.exe", 100, ProblemKind::AppHung}};
    EXPECT_EQ(problems.events, expected);
    EXPECT_FALSE(problems.failure);
}

TEST(SystemEventLogs, EmptyWhereThereIsNoLog) {
    // Linux has no event log: no events and no failure. Wine's EvtQuery refuses every query,
    // which reads as a failure with Windows' code.
    const SystemEventsRead read = read_system_events(0, 2'000'000'000);
    EXPECT_TRUE(read.events.empty());
    const RecentProblems problems = recent_problem_events(7);
    EXPECT_TRUE(problems.events.empty());
#ifdef _WIN32
    ASSERT_TRUE(read.failure);
    EXPECT_NE(read.failure->code, 0u);
#else
    EXPECT_FALSE(read.failure);
    EXPECT_FALSE(problems.failure);
#endif
}

TEST(RenderedXml, UsedBytes) {
    // The buffer holds the text, a NUL and a trailing 'x'.
    const std::u16string text = u"<E/>";
    std::vector<char16_t> buffer(text.begin(), text.end());
    buffer.push_back(0);
    buffer.push_back(u'x');
    // The second argument is a byte count. Ten bytes is five UTF-16 units, so the trailing NUL is
    // dropped. Eight bytes is four units. A count past the buffer covers all six units, so the
    // inner NUL and 'x' are kept. Zero gives empty text.
    EXPECT_EQ(rendered_xml(buffer, 10), "<E/>");
    EXPECT_EQ(rendered_xml(buffer, 8), "<E/>");
    EXPECT_EQ(rendered_xml(buffer, 1000), std::string("<E/>\0x", 6));
    EXPECT_EQ(rendered_xml(buffer, 0), "");
}

TEST(Events, ProblemsOfOneProgram) {
    RecentProblems problems;
    problems.events = {{"chrome.exe", 1, ProblemKind::AppCrashed},
                       {"CHROME.EXE", 2, ProblemKind::AppHung},
                       {"chromium.exe", 3, ProblemKind::AppCrashed},
                       {"", 4, ProblemKind::LostPower}};
    // Names are compared whole and without regard to case, so both case variants count. A longer
    // name that merely shares the prefix does not.
    EXPECT_EQ(problems_of_program(problems, "Chrome.exe"), 2u);
    EXPECT_EQ(problems_of_program(problems, "notes.exe"), 0u);
    EXPECT_EQ(problems_of_program(problems, ""), 0u);  // Windows' own problems name no program
    // A log Windows refused gives no count rather than a false "none".
    problems.failure = Error{"Windows did not answer the query.", 15001};
    EXPECT_EQ(problems_of_program(problems, "Chrome.exe"), std::nullopt);
}
