/*
 * Tests the report page's state: starting builds through an injected thread starter, accepting
 * only the result whose generation matches the newest start, mapping the span choice to minutes,
 * recording save outcomes and opening the saved file, and deriving a suggested name and the saved
 * file's folder. Jobs fakes the starter by storing jobs instead of running them. One test runs the
 * real report thread and waits for the result it posts.
 */
#include "report/report_page.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>


namespace {

// Keeps the jobs instead of starting threads.
struct Jobs {
    std::vector<ReportBuildJob> started;
    bool can_start = true;
    // The returned starter captures this, so the Jobs object must outlive every start_report_build
    // call that uses it; with can_start false the starter reports failure and keeps nothing.
    ReportThreadStart start() {
        return [this](ReportBuildJob job) {
            if (!can_start) return false;
            started.push_back(std::move(job));
            return true;
        };
    }
};

}  // namespace

TEST(ReportPage, OnlyTheNewestBuildIsTaken) {
    ReportPageState state;
    Jobs jobs;
    ReportRequest request;
    request.expert = true;
    start_report_build(state, std::move(request), jobs.start());
    // The second start supersedes the first, yet both jobs were handed out; until a result arrives
    // the page shows busy with no text.
    start_report_build(state, ReportRequest{}, jobs.start());
    ASSERT_EQ(jobs.started.size(), 2u);
    EXPECT_TRUE(jobs.started[0].request.expert);
    EXPECT_EQ(report_page_values(state), (ReportPageValues{0, true, "", "", false}));

    // The older job's generation no longer matches the page's, so its result is refused and the
    // page stays busy with its text untouched.
    EXPECT_FALSE(finish_report_build(state, ReportResult{"old", jobs.started[0].generation}));
    EXPECT_TRUE(state.busy);
    EXPECT_EQ(state.report_text, "");
    EXPECT_TRUE(finish_report_build(state, ReportResult{"new", jobs.started[1].generation}));
    EXPECT_EQ(report_page_values(state), (ReportPageValues{0, false, "new", "", false}));
}

TEST(ReportPage, SpanMinutes) {
    // Span choices 0, 1 and 2 give 30, 120 and 1440 minutes; a choice out of range, above or
    // below, falls back to 30.
    const std::pair<int32_t, uint32_t> cases[] = {{0, 30}, {1, 120}, {2, 1440}, {5, 30}, {-1, 30}};
    for (const auto& [span, minutes] : cases) {
        ReportPageState state;
        state.span = span;
        Jobs jobs;
        start_report_build(state, ReportRequest{}, jobs.start());
        ASSERT_EQ(jobs.started.size(), 1u);
        EXPECT_EQ(jobs.started[0].minutes, minutes) << span;
    }
}

TEST(ReportPage, ThreadThatCannotStartLeavesTheOldText) {
    ReportPageState state;
    state.report_text = "earlier";
    Jobs jobs;
    jobs.can_start = false;
    // The generation still advances to 1, but a refused start clears busy so the page does not
    // wait for a result that will never come.
    start_report_build(state, ReportRequest{}, jobs.start());
    EXPECT_FALSE(state.busy);
    EXPECT_EQ(state.report_text, "earlier");
    EXPECT_EQ(state.generation, 1u);
}

TEST(ReportPage, SavedNoticeAndExplorer) {
    ReportPageState state;
    std::vector<std::pair<std::string, bool>> opened;
    const ShellOpen open = [&](const std::string& path, bool select) { opened.emplace_back(path, select); };

    // With neither a path nor an error there is no notice, and showing in the explorer opens
    // nothing.
    set_saved_notice(state, std::nullopt, std::nullopt);
    EXPECT_EQ(report_page_values(state), ReportPageValues{});
    show_in_explorer(state, true, open);
    EXPECT_TRUE(opened.empty());

    set_saved_notice(state, "C:\\My Reports\\r.txt", std::nullopt);
    EXPECT_EQ(state.notice, "Saved as C:\\My Reports\\r.txt");
    EXPECT_TRUE(report_page_values(state).saved);
    // The select flag is passed straight through to the shell call, once per request.
    show_in_explorer(state, true, open);
    show_in_explorer(state, false, open);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], (std::pair<std::string, bool>{"C:\\My Reports\\r.txt", true}));
    EXPECT_EQ(opened[1], (std::pair<std::string, bool>{"C:\\My Reports\\r.txt", false}));

    // A failed save tells why and forgets the file, so nothing opens any more.
    set_saved_notice(state, "D:\\r.txt", "The drive is full.");
    EXPECT_EQ(state.notice, "It could not be saved there. The drive is full.");
    EXPECT_FALSE(report_page_values(state).saved);
    show_in_explorer(state, true, open);
    EXPECT_EQ(opened.size(), 2u);
}

TEST(ReportPage, ReportThreadPostsItsResult) {
    std::promise<ReportResult> posted;
    ReportPageState state;
    state.span = 1;
    // The real starter builds the report away from this thread and hands the result to the posting
    // callback, which fulfils the promise; the test then waits up to 60 seconds for it.
    start_report_build(state, ReportRequest{}, report_thread_start([&](ReportResult result) {
                           posted.set_value(std::move(result));
                           return true;
                       }));
    std::future<ReportResult> result = posted.get_future();
    ASSERT_EQ(result.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    ReportResult got = result.get();
    // Span 1 is 120 minutes, which the report words as the last 2 hours; the result's generation
    // is the newest, so finishing accepts it.
    EXPECT_NE(got.text.find("about the last 2 hours."), std::string::npos);
    EXPECT_TRUE(finish_report_build(state, std::move(got)));
    EXPECT_FALSE(state.busy);
}

TEST(ReportPage, SuggestedName) {
    const struct {
        LocalTime time;
        const char* name;
    } cases[] = {
        {{2024, 3, 5, 9, 7}, "Varnoke report 2024-03-05 0907.txt"},
        {{2024, 3, 6, 0, 0}, "Varnoke report 2024-03-06 0000.txt"},
        {{2023, 12, 31, 23, 59}, "Varnoke report 2023-12-31 2359.txt"},
        {{987, 1, 1, 12, 30}, "Varnoke report 0987-01-01 1230.txt"},
    };
    // Fields are zero-padded, the year to four digits, and hours and minutes are joined with no
    // separator, so year 987 becomes 0987 and 9:07 becomes 0907.
    for (const auto& c : cases) EXPECT_EQ(suggested_report_name(c.time), c.name);
}

TEST(ReportPage, TheFolderTheLastReportWentTo) {
    const struct {
        std::optional<std::string> saved;
        const char* folder;
    } cases[] = {
        {std::nullopt, ""},
        {"C:\\Users\\Ann\\Documents\\r.txt", "C:\\Users\\Ann\\Documents"},
        {"C:\\r.txt", "C:\\"},
        {"\\\\server\\share\\r.txt", "\\\\server\\share"},
        {"/home/ann/r.txt", "/home/ann"},
        {"/r.txt", "/"},
        {"r.txt", ""},
    };
    // The folder is everything before the last separator of either kind; a drive root or the Unix
    // root keeps its separator, while a bare file name or no saved file gives an empty folder.
    for (const auto& c : cases) {
        ReportPageState state;
        state.saved_path = c.saved;
        EXPECT_EQ(saved_report_folder(state), c.folder) << c.saved.value_or("(none)");
    }
}
