#include "processes/line_filter.h"

#include <memory>
#include <ostream>

#include <gtest/gtest.h>

namespace {

ProcessInfo filter_member(std::string name, uint32_t pid, std::string detail = {}) {
    ProcessInfo process;
    process.name = std::move(name);
    process.detail = std::move(detail);
    process.pid = pid;
    process.threads = 10;
    return process;
}

// A mail program of three processes; the lead's file facts name its maker and path.
AppGroup mail_line() {
    AppGroup line;
    line.key = "c:\\programs\\mail\\mail.exe";
    line.name = "Mail";
    line.description = "Reads and sends your email.";
    auto facts = std::make_shared<ProcessFacts>();
    facts->name = "mail.exe";
    facts->image_path = "C:\\Programs\\Mail\\mail.exe";
    facts->description = "Postbox Desktop";
    facts->company = "Quill Works Ltd";
    line.facts = facts;
    line.members = {filter_member("Mail", 10), filter_member("Renderer", 11, "Draws the message list"), filter_member("Sync", 12)};
    line.members[1].private_bytes = 250u << 20;
    line.members[2].window_titles = {"Inbox - sync"};
    line.private_bytes = 300u << 20;
    line.cpu_share = 0.2f;
    return line;
}

}  // namespace

void PrintTo(const LineMatch& match, std::ostream* out) {
    *out << (match.whole ? "whole" : "members") << " note '" << match.note.value_or("-") << "'";
    for (const MemberMatch& m : match.members) *out << " [" << m.member << " '" << m.note.value_or("-") << "']";
}

TEST(LineFilter, WholeLineOrProcesses) {
    struct Case {
        const char* label;
        SearchQuery query;
        std::optional<LineMatch> match;
    };
    const Case cases[] = {
        {"empty query", {}, LineMatch{}},
        {"name", search_words("MAIL"), LineMatch{}},
        {"description of the line", search_words("email"), LineMatch{}},
        {"file name only", search_words("mail.ex"), LineMatch{true, "File name: mail.exe", {}}},
        {"lead's description", search_words("postbox"), LineMatch{true, "Description: Postbox Desktop", {}}},
        {"maker", search_words("quill"), LineMatch{true, "Made by Quill Works Ltd.", {}}},
        {"path, at a word start", search_words("programs"), LineMatch{true, "Path: C:\\Programs\\Mail\\mail.exe", {}}},
        {"path, inside a word", search_words("rograms"), std::nullopt},
        {"the first hidden word gives the note", search_words("quill postbox"),
         LineMatch{true, "Made by Quill Works Ltd.", {}}},
        {"one process by name", search_words("render"), LineMatch{false, std::nullopt, {{1, std::nullopt}}}},
        {"processes with their notes", search_words("sync"),
         LineMatch{false, std::nullopt, {{2, std::nullopt}}}},
        {"window title", search_words("inbox"), LineMatch{false, std::nullopt, {{2, "Window: Inbox - sync"}}}},
        {"found nowhere", search_words("zzz"), std::nullopt},
        {"line figures pass", parse_search("mem>200m"), LineMatch{}},
        {"threads are summed", parse_search("threads>=30"), LineMatch{}},
        {"pid of a process", parse_search("pid:11"), LineMatch{}},
        {"line figures fail, two processes pass", parse_search("mem<200m"),
         LineMatch{false, std::nullopt, {{0, std::nullopt}, {2, std::nullopt}}}},
        {"filter and word", parse_search("cpu>10 email"), LineMatch{}},
        {"a process has the word but not the figure", parse_search("cpu>10 sync"), std::nullopt},
    };
    const AppGroup line = mail_line();
    for (const Case& c : cases) EXPECT_EQ(filter_line(line, c.query), c.match) << c.label;
}

TEST(LineFilter, OneProcessLineMatchesWholeWithItsNote) {
    AppGroup line = mail_line();
    line.members.resize(1);
    line.members[0].window_titles = {"Drafts"};
    EXPECT_EQ(filter_line(line, search_words("drafts")), (LineMatch{true, "Window: Drafts", {}}));
}

TEST(LineFilter, WithoutLeadFactsOnlyOwnTextsAndProcesses) {
    AppGroup line = mail_line();
    line.facts = nullptr;
    for (ProcessInfo& process : line.members) process.facts = nullptr;
    EXPECT_EQ(filter_line(line, search_words("mail")), LineMatch{});
    EXPECT_EQ(filter_line(line, search_words("quill")), std::nullopt);
}
