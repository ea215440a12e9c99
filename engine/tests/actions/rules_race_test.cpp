// rules.txt while an editor that takes no lock changes it (racing_editor.h) and the program
// fires its rules and saves them through its own functions, as the rule engine calls them.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <set>

#include "actions/rule_edits.h"
#include "racing_editor.h"

// The program fires its rules and saves them over and over while the editor adds a rule and a
// comment at each edit: at the end every rule is there, the program's and the editor's, with
// every comment, and reading the file back never took a rule for deleted.
TEST(RulesRace, AnEditorWritingMeanwhileLosesNoRule) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no swap of two files: an editor's write can still come between a save's check "
                    "and its rename (sys/files.h)";
#endif
    ScratchFolder folder;
    RuleStore store;
    store.path = folder.file("rules.txt");
    for (int i = 0; i < 8; ++i) {
        Rule rule;
        rule.who = RuleWho{RuleWho::App, fmt::format("app{}", i), fmt::format("App {}", i)};
        rule.on = true;
        ASSERT_NE(add_rule(store, rule), 0u);
    }
    constexpr int edits = 16;
    Editor editor;
    editor.start(store.path, edits, [](std::string text, int k) {
        return text + fmt::format("# note {}\nid={}\twho=pc\tamount=1\tresource=memory\tminutes=5\tact=tell\ton=1\n", k,
                                  1000 + k);
    });
    std::set<uint64_t> taken_for_deleted;
    uint64_t now = 1000;
    while (!editor.done) {
        // As the rule engine does at each sample: read again what another wrote, fire, save.
        for (const RuleChange& change : reread_rules(store))
            if (change.kind == RuleChange::Removed) taken_for_deleted.insert(change.id);
        for (Rule& rule : store.rules) {
            if (rule.fired.size() >= kept_rule_firings) rule.fired.erase(rule.fired.begin());
            rule.fired.push_back({++now, "App"});
        }
        save_rules(store);
        ++editor.saves;
    }
    editor.thread.join();
    save_rules(store);
    ASSERT_FALSE(store.not_saved) << store.save_error;

    const RuleStore saved = load_rules(store.path);
    std::set<uint64_t> ids;
    for (const Rule& rule : saved.rules) ids.insert(rule.id);
    for (uint64_t id = 1; id <= 8; ++id) EXPECT_TRUE(ids.count(id)) << id;
    for (uint64_t k = 1; k <= edits; ++k) EXPECT_TRUE(ids.count(1000 + k)) << 1000 + k;
    EXPECT_EQ(saved.comment_lines.size(), static_cast<size_t>(edits));
    EXPECT_TRUE(taken_for_deleted.empty());
}
