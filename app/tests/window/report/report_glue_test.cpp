// The Report page in the real offscreen window with the real handlers: the report built, saved
// through the save dialog with injected answers, and opened.
#include <gtest/gtest.h>

#include "locked_files/pages_window.h"

// The report: built on the first visit, only the newest of two builds shown, saved through the
// dialog, opened, and saved again through the dialog to another file.
TEST(ReportView, BuildSaveAndOpen) {
    PagesWindow w;
    w.feed(sample_snapshot({sample_line("other", "Other", AppKind::Apps, {sample_process("Other", 7)})}));
    // The page is made first, then entered, so every text it shows is seen.
    w.main().set_current_page(9);
    w.settle();
    QQuickItem* text = w.item("ReportText");
    ASSERT_NE(text, nullptr);
    QStringList shown;
    QObject::connect(&w.report(), &ReportPageData::busyChanged, text,
                     [&] { shown << text->property("text").toString(); });
    QObject::connect(&w.report(), &ReportPageData::report_textChanged, text,
                     [&] { shown << text->property("text").toString(); });
    emit w.main().page_changed(9);
    ASSERT_TRUE(eventually([&] { return !w.report().busy(); }));
    w.settle();
    ASSERT_GE(shown.size(), 2);
    EXPECT_EQ(shown.first(), "Putting it together.");
    EXPECT_TRUE(w.text_of("ReportText").contains("THE PC OVER THE LAST 30 MINUTES")) << w.text_of("ReportText").toStdString();
    // The report is made once; the page says how to make it again.
    EXPECT_EQ(w.text_of("ReportRemakeNote"), "Choose a span above again to make a new report.");

    // Two spans in a row: the tabs follow at once, and only the newest build is shown.
    QQuickItem* spans = w.item("SpanChoice");
    ASSERT_NE(spans, nullptr);
    const uint64_t posted = w.ui.posted_for_tests();
    QMetaObject::invokeMethod(spans, "choose", Q_ARG(QVariant, 1));
    QMetaObject::invokeMethod(spans, "choose", Q_ARG(QVariant, 2));
    EXPECT_EQ(spans->property("current_index").toInt(), 2);
    // Both builds have answered, the older one too, and the answers have been taken.
    ASSERT_TRUE(eventually([&] { return w.ui.posted_for_tests() >= posted + 2 && !w.report().busy(); }));
    w.settle();
    EXPECT_TRUE(w.report().report_text().contains("THE PC OVER THE LAST DAY"));
    EXPECT_EQ(w.view().report.span, 2);

    // A click that finds the app busy is dropped, and the tabs go back to the stored span.
    ASSERT_TRUE(w.ui.with_view([&](View&) { QMetaObject::invokeMethod(spans, "choose", Q_ARG(QVariant, 0)); }));
    w.settle();
    EXPECT_EQ(spans->property("current_index").toInt(), 2);
    EXPECT_FALSE(w.report().busy());

    // Saved where the dialog says; the file is what users send: a byte-order mark and CR LF.
    ScratchFolder out;
    const std::string path = out.file("report.txt");
    w.dialogs->answers = {std::nullopt, path};
    w.click("SaveReportButton");
    EXPECT_EQ(w.item("ReportSavedRow"), nullptr);  // cancelled: nothing changes
    w.click("SaveReportButton");
    ASSERT_TRUE(eventually([&] { return w.item("ReportSavedRow") != nullptr; }));
    ASSERT_EQ(w.dialogs->asked.size(), 2u);
    EXPECT_TRUE(QString::fromStdString(w.dialogs->asked[1])
                    .contains(QRegularExpression("^save Varnoke report \\d{4}-\\d\\d-\\d\\d \\d{4}\\.txt$")))
        << w.dialogs->asked[1];
    EXPECT_EQ(w.text_of("SavedNotice"), QString::fromStdString("Saved as " + path));
    const std::string written = read_all(path);
    EXPECT_EQ(written.rfind("\xEF\xBB\xBF", 0), 0u);
    EXPECT_NE(written.find("\r\n"), std::string::npos);
    for (size_t at = written.find('\n'); at != std::string::npos; at = written.find('\n', at + 1))
        ASSERT_EQ(written[at - 1], '\r') << at;
    // What is saved is the report the page shows, with its time of making, never an older one.
    std::string saved = written.substr(3);
    std::erase(saved, '\r');
    EXPECT_EQ(saved, w.text_of("ReportText").toStdString());
    EXPECT_TRUE(saved.starts_with("Varnoke troubleshooting report\nMade on ")) << saved;
    w.click("TextButton", "Open it");
    w.click("TextButton", "Show in its folder");
    ASSERT_EQ(w.launched.size(), 2u);
    // Opened, the report is read as text; shown, it is selected in its folder.
    EXPECT_EQ(w.launched[0], std::pair(OpenKind::Text, path));
    EXPECT_EQ(w.launched[1], std::pair(OpenKind::InFolder, path));

    // An open that fails says why under the saved path; the buttons stay, and one that works
    // leaves the path alone again.
    const QString saved_as = QString::fromStdString("Saved as " + path);
    const struct {
        Error error;
        const char* said;
    } failures[] = {
        {{"Windows could not open it with your own rights.", 1223}, ". It did not open: Windows could not open it with your own rights (error 1223)."},
        {{"Varnoke does not open that.", 0}, ". It did not open: Varnoke does not open that."},
    };
    for (const auto& failure : failures) {
        for (const char* button : {"Open it", "Show in its folder"}) {
            w.launch_fails = failure.error;
            w.click("TextButton", button);
            EXPECT_EQ(w.text_of("SavedNotice"), saved_as + failure.said) << button;
            w.launch_fails.reset();
            w.click("TextButton", button);
            EXPECT_EQ(w.text_of("SavedNotice"), saved_as) << button;
        }
    }
    w.launched.resize(2);

    // A second save asks again and never writes over the first file: cancelled, nothing is
    // written; answered, the report goes to the new file and the notice names it.
    const std::string first = read_all(path);
    const std::string other = out.file("other.txt");
    w.dialogs->answers = {std::nullopt, other};
    w.click("SaveReportButton");
    w.click("SaveReportButton");
    ASSERT_TRUE(eventually([&] { return w.text_of("SavedNotice") == QString::fromStdString("Saved as " + other); }));
    EXPECT_EQ(w.dialogs->asked.size(), 4u);
    // Once a report is saved, the dialog opens where it went.
    const std::string saved_in = path.substr(0, path.find_last_of("\\/"));
    EXPECT_EQ(w.dialogs->save_folders, (std::vector<std::string>{"", "", saved_in, saved_in}));
    EXPECT_EQ(read_all(other), first);
    EXPECT_EQ(read_all(path), first);
    w.click("TextButton", "Open it");
    ASSERT_EQ(w.launched.size(), 3u);
    EXPECT_EQ(w.launched[2], std::pair(OpenKind::Text, other));

    // A new report drops the saved line, which spoke of the one before; the next save still
    // opens where the last one went.
    QMetaObject::invokeMethod(spans, "choose", Q_ARG(QVariant, 0));
    ASSERT_TRUE(eventually([&] { return !w.report().busy(); }));
    w.settle();
    EXPECT_EQ(w.item("ReportSavedRow"), nullptr);
    EXPECT_FALSE(w.report().saved());
    w.dialogs->answers = {std::nullopt};
    w.click("SaveReportButton");
    EXPECT_EQ(w.dialogs->save_folders.back(), saved_in);
}

// A file of the data folder chosen in the dialog (its "replace it?" answered yes) is left as it
// was, and the page says why, as --report-file does; so is a --report-to there.
TEST(ReportView, NeverSavesOverVarnokesOwnFiles) {
    for (const bool given : {false, true}) {
        SCOPED_TRACE(given ? "--report-to" : "the dialog");
        ScratchFolder data;
        const std::string rules = data.file("rules.txt");
        const std::string kept = "id=1\ton=1\twho=any\twhat=cpu\tamount=90\tminutes=5\tact=tell\n";
        write_bytes(rules, kept);
        std::vector<std::string> args;
        if (given) args = {"--report-to", rules};
        PagesWindow w(args);
        ASSERT_TRUE(w.ui.with_view([&](View& view) { view.data_folder = data.path(); }));
        w.feed(sample_snapshot({sample_line("other", "Other", AppKind::Apps, {sample_process("Other", 7)})}));
        w.show_page(9);
        ASSERT_TRUE(eventually([&] { return !w.report().busy(); }));
        w.dialogs->answers = {rules};
        w.click("SaveReportButton");
        ASSERT_TRUE(eventually([&] { return w.item("SavedNotice") != nullptr; }));
        EXPECT_EQ(w.text_of("SavedNotice").toStdString(),
                  "It could not be saved there. " + rules + " is in Varnoke's data folder, " + data.path() +
                      ", which holds Varnoke's own files. Save the report in another folder.");
        EXPECT_EQ(w.item("TextButton", "Open it"), nullptr);
        EXPECT_EQ(read_all(rules), kept);
    }
}

// --report-to is written without asking; into a missing folder the page says why, without
// the buttons.
// Started on the Report page: the first sample has no rates yet, so the page says it is putting
// the report together until the second sample, and the report tells what that one measured.
TEST(ReportView, AStartOnTheReportWaitsForASampleWithRates) {
    PagesWindow w({"--page", "report"});
    const auto busy_pc = [](float share) {
        Snapshot snapshot = sample_snapshot({sample_line("crunch", "Cruncher", AppKind::Apps,
                                                         {sample_process("crunch.exe", 41, share / 2),
                                                          sample_process("crunch.exe", 42, share / 2)})});
        snapshot.apps[0].cpu_share = share;
        snapshot.cpu_busy = share;
        snapshot.mem_total = 8ull << 30;
        snapshot.mem_used = 2ull << 30;
        return snapshot;
    };
    SampleMessage first;
    first.snapshot = busy_pc(0);  // a first sample measures no rates
    ASSERT_TRUE(w.ui.with_view([&](View& view) { apply_sample(view, std::move(first)); }));
    w.settle();
    EXPECT_EQ(w.main().current_page(), 9);
    EXPECT_TRUE(w.report().busy());
    EXPECT_EQ(w.text_of("ReportText"), "Putting it together.");
    w.feed(busy_pc(0.5f));
    ASSERT_TRUE(eventually([&] { return !w.report().busy(); }));
    w.settle();
    const QString report = w.text_of("ReportText");
    EXPECT_TRUE(report.contains("About half of the processor is in use")) << report.toStdString();
    EXPECT_TRUE(report.contains(QRegularExpression("Busiest:\\n +Cruncher +50%"))) << report.toStdString();
    // Later samples leave the report as it was made.
    w.feed(busy_pc(0.1f));
    EXPECT_FALSE(w.report().busy());
    EXPECT_EQ(w.text_of("ReportText"), report);
}

TEST(ReportView, ReportToIsUsedWithoutAsking) {
    ScratchFolder out;
    const struct {
        std::string path;
        std::string notice;
        bool buttons;
    } cases[] = {
        {out.file("given.txt"), "Saved as " + out.file("given.txt"), true},
        {out.file("missing/report.txt"), "It could not be saved there. That folder is not there.", false},
    };
    for (const auto& c : cases) {
        PagesWindow w({"--report-to", c.path, "--report-span", "120"});
        w.feed(sample_snapshot({sample_line("other", "Other", AppKind::Apps, {sample_process("Other", 7)})}));
        w.show_page(9);
        ASSERT_TRUE(eventually([&] { return !w.report().busy(); }));
        EXPECT_TRUE(w.report().report_text().contains("THE PC OVER THE LAST 2 HOURS"));
        w.click("SaveReportButton");
        ASSERT_TRUE(eventually([&] { return w.item("SavedNotice") != nullptr; })) << c.path;
        EXPECT_EQ(w.text_of("SavedNotice"), QString::fromStdString(c.notice));
        EXPECT_EQ(w.item("TextButton", "Open it") != nullptr, c.buttons);
        EXPECT_EQ(w.item("TextButton", "Show in its folder") != nullptr, c.buttons);
        EXPECT_TRUE(w.dialogs->asked.empty());
        EXPECT_EQ(read_all(c.path).empty(), !c.buttons);
    }
}
