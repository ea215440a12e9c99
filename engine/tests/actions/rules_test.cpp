// The rules file and the store's operations.
#include "actions/rule_edits.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <filesystem>
#include <functional>

#include "actions/rule_wording.h"
#include "base/when_text.h"
#include "full_disk.h"
#include "scratch_folder.h"
#include "sys/files.h"
#include "sys/localtime.h"
#include "unreadable_file.h"

namespace {

constexpr std::string_view header = "# Varnoke rules. One rule per line. Written by Varnoke; safe to delete.\n";

Rule app_rule(uint64_t id, std::string key, std::string name, RuleAct act) {
    Rule rule;
    rule.id = id;
    rule.who = RuleWho{RuleWho::App, std::move(key), std::move(name)};
    rule.act = act;
    rule.on = true;
    return rule;
}

std::vector<uint64_t> ids_of(const std::vector<Rule>& rules) {
    std::vector<uint64_t> ids;
    for (const Rule& rule : rules) ids.push_back(rule.id);
    return ids;
}

}  // namespace

TEST(RulesFile, ReadsEachLineOrSkipsItWhole) {
    const std::string base = "id=4\twho=any\tamount=1\tresource=processor\tminutes=5\tact=tell\ton=1";
    struct Case {
        const char* name;
        std::string line;
        bool kept;
    };
    const Case cases[] = {
        {"the written form", base, true},
        {"a plus sign before a number", "id=+4\twho=pc\tamount=+0\tresource=memory\tminutes=+15\tact=tell\ton=1", true},
        {"an unknown key is ignored", base + "\tcolour=red", true},
        {"amount 3", "id=4\twho=any\tamount=3\tresource=processor\tminutes=5\tact=tell", false},
        {"minutes 10", "id=4\twho=any\tamount=1\tresource=processor\tminutes=10\tact=tell", false},
        {"id 0", "id=0\twho=any", false},
        {"no id", "who=any", false},
        {"no who", "id=4", false},
        {"another who word", "id=4\twho=everyone", false},
        {"an app with no key", "id=4\twho=app\tname=Editor", false},
        {"an app with an empty key", "id=4\twho=app\tkey=\tname=Editor", false},
        {"a field without =", base + "\tstray", false},
        {"two TABs in a row", "id=4\t\twho=any", false},
        {"a TAB at the end", base + "\t", false},
        {"a bad resource word", "id=4\twho=any\tresource=Processor", false},
        {"a bad act word", "id=4\twho=any\tact=stop", false},
        {"an id past 64 bits", "id=18446744073709551616\twho=any", false},
        {"an id past what the window carries", "id=2147483648\twho=any", false},
        {"the largest id kept", "id=2147483647\twho=any", true},
        {"minutes past 32 bits", "id=4\twho=any\tminutes=4294967301", false},
        {"a minus sign", "id=-4\twho=any", false},
        {"a fired time that is no number", base + "\tfired=soon:Editor", false},
        {"a fired value without a colon", base + "\tfired=1700000000", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parse_rules_text(c.line).size(), c.kept ? 1u : 0u);
    }
}

TEST(RulesFile, ReadsTheFieldsAsWritten) {
    const std::string text = std::string(header) +
                             "\n# a comment\n"
                             "id=2\twho=app\tamount=2\tresource=disk\tminutes=60\tact=pause\ton=yes\tkey=c:\\\\tools\\\\ed.exe"
                             "\tname=Ed\\titor\tend-confirmed=1\tfired=1700000000:A: B\tfired=+5:\r\n"
                             "id=3\twho=app\tamount=0\tresource=network\tminutes=1\tact=end\ton=1\tkey=k\tname=N\r\r\n"
                             "id=9\twho=any\tact=end\tkey=ignored\ton=1\tid=8";
    const std::vector<Rule> rules = parse_rules_text(text);
    ASSERT_EQ(rules.size(), 3u);

    Rule first = app_rule(2, "c:\\tools\\ed.exe", "Ed\titor", RuleAct::Pause);
    first.amount = 2;
    first.resource = RuleResource::Disk;
    first.minutes = 60;
    first.on = false;  // only "1" is on
    first.end_confirmed = true;  // kept as read
    first.fired = {{1700000000, "A: B"}, {5, ""}};
    EXPECT_EQ(rules[0], first);

    // A network rule watches the PC and tells, whatever the line says.
    EXPECT_EQ(rules[1].who, (RuleWho{RuleWho::Pc, {}, {}}));
    EXPECT_EQ(rules[1].act, RuleAct::Tell);
    EXPECT_EQ(rules[1].minutes, 1u);

    // A key given twice keeps its last value; a rule on any program tells and has no key.
    EXPECT_EQ(rules[2].id, 8u);
    EXPECT_EQ(rules[2].who, (RuleWho{RuleWho::Any, {}, {}}));
    EXPECT_EQ(rules[2].act, RuleAct::Tell);
}

TEST(RulesFile, WritesTheExactBytes) {
    Rule any;
    any.id = 3;
    any.on = true;
    Rule app = app_rule(12, "key\\with\ttab", "Line\nbreak\r", RuleAct::End);
    app.end_confirmed = true;
    app.amount = 0;
    app.resource = RuleResource::Gpu;
    app.minutes = 15;
    app.on = false;
    app.fired = {{100, "Old"}, {200, "a:b\tc"}};

    EXPECT_EQ(write_rule_line(any), "id=3\twho=any\tamount=1\tresource=processor\tminutes=5\tact=tell\ton=1");
    EXPECT_EQ(rules_text({}), header);
    EXPECT_EQ(rules_text({any, app}, 20),
              std::string(header) + "last-id=20\n" +
                  "id=3\twho=any\tamount=1\tresource=processor\tminutes=5\tact=tell\ton=1\n"
                  "id=12\twho=app\tkey=key\\\\with\\ttab\tname=Line\\nbreak\\r\tamount=0\tresource=gpu\tminutes=15"
                  "\tact=end\ton=0\tend-confirmed=1\tfired=100:Old\tfired=200:a:b\\tc\n");
    EXPECT_EQ(parse_rules_text(rules_text({any, app}, 20)), (std::vector<Rule>{any, app}));
    EXPECT_EQ(last_rule_id(rules_text({any, app}, 20)), 20u);
    EXPECT_EQ(last_rule_id(rules_text({any, app}, 5)), 12u);  // never below a rule's id
}

// A save with nothing changed writes back the bytes it read: an app rule as Varnoke wrote it
// (key and name beside who), and the lines of a file saved with CR LF line ends by an editor, CRs
// and all (but the header and last-id line, which are Varnoke's own).
TEST(RulesFile, ASaveWithNothingChangedKeepsTheBytes) {
    ScratchFolder folder;
    RuleStore store;
    store.path = folder.file("rules.txt");
    add_rule(store, app_rule(0, "c:\\ed.exe", "Editor", RuleAct::Pause));
    add_rule(store, app_rule(0, "k", "Player", RuleAct::Tell));
    const std::string written = read_bytes(store.path);
    EXPECT_NE(written.find("\twho=app\tkey=c:\\\\ed.exe\tname=Editor\tamount="), std::string::npos) << written;
    RuleStore again = load_rules(store.path);
    save_rules(again);
    EXPECT_EQ(read_bytes(store.path), written);

    const std::string crlf = std::string(header) + "last-id=2\n" +
                             "id=1\twho=pc\tamount=1\tresource=memory\tminutes=5\tact=tell\ton=1\r\n"
                             "# a note\r\n"
                             "id=2\twho=any\tamount=2\tresource=processor\tminutes=15\tact=tell\ton=0\r\r\n";
    write_bytes(store.path, crlf);
    RuleStore edited = load_rules(store.path);
    save_rules(edited);
    EXPECT_EQ(read_bytes(store.path), crlf);
    EXPECT_TRUE(set_rule_on(edited, 2, true));
    EXPECT_NE(read_bytes(store.path).find("\n# a note\r\nid=2\twho=any\tamount=2\tresource=processor\tminutes=15\tact=tell"
                                          "\ton=1\r\r\n"),
              std::string::npos);
}

TEST(RulesFile, LoadsSortedWithTheFirstOfEachId) {
    ScratchFolder folder;
    struct Case {
        const char* name;
        std::optional<std::string> bytes;  // none: no file
        std::vector<uint64_t> ids;
    };
    const Case cases[] = {
        {"missing", std::nullopt, {}},
        {"empty", "", {}},
        {"header only", std::string(header), {}},
        {"sorted, first of equal ids kept",
         "id=9\twho=any\tname=x\nid=7\twho=pc\nid=2\twho=any\nid=7\twho=any\n", {2, 7, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.file("rules.txt");
        std::filesystem::remove(fs_path(path));
        if (c.bytes) write_bytes(path, *c.bytes);
        const RuleStore store = load_rules(path);
        EXPECT_EQ(ids_of(store.rules), c.ids);
        EXPECT_EQ(store.path, path);
        EXPECT_TRUE(store.fresh_ids.empty());
    }
    const RuleStore store = load_rules(folder.file("rules.txt"));
    EXPECT_EQ(store.rules[1].who.kind, RuleWho::Pc);  // the first line with id 7

    // A name that is not valid UTF-8 reads as U+FFFD and the line is kept.
    write_bytes(folder.file("rules.txt"), "id=1\twho=app\tkey=k\tname=A\xff" "B\n");
    EXPECT_EQ(load_rules(folder.file("rules.txt")).rules.at(0).who.name, "A\xEF\xBF\xBD" "B");
}

TEST(RulesFile, SavesWholeAndSaysWhenItCouldNot) {
    ScratchFolder folder;
    RuleStore store;
    store.path = folder.file("data/sub/rules.txt");  // missing folders are made
    EXPECT_EQ(add_rule(store, app_rule(0, "k", "Editor", RuleAct::Tell)), 1u);
    EXPECT_FALSE(store.not_saved);
    EXPECT_EQ(read_bytes(store.path), rules_text(store.rules));
    EXPECT_EQ(temporary_siblings(folder.file("data/sub"), "rules.txt"), std::vector<std::string>{});
    EXPECT_EQ(read_bytes(store.path).find('\r'), std::string::npos);

    // A folder that cannot be made: the rules stay in memory, the flag is set, and the next good
    // save clears it.
    write_bytes(folder.file("blocker"), "a file, not a folder");
    RuleStore blocked;
    blocked.path = folder.file("blocker/rules.txt");
    add_rule(blocked, Rule{});
    EXPECT_TRUE(blocked.not_saved);
    EXPECT_EQ(blocked.rules.size(), 1u);
    blocked.path = folder.file("rules.txt");
    set_rule_on(blocked, 1, false);
    EXPECT_FALSE(blocked.not_saved);
    EXPECT_EQ(load_rules(blocked.path).rules, blocked.rules);
}

// A file that exists but cannot be read is never written over: the rules made meanwhile live in
// memory, and the Rules page says why none of the old ones show.
TEST(RulesFile, AnUnreadableFileIsNeverOverwritten) {
    ScratchFolder folder;
    RuleStore saved;
    saved.path = folder.file("rules.txt");
    add_rule(saved, app_rule(0, "k", "Editor", RuleAct::Tell));
    add_rule(saved, app_rule(0, "j", "Player", RuleAct::Pause));

    UnreadableFile unreadable(saved.path);
    RuleStore store = load_rules(saved.path);
    EXPECT_TRUE(store.unread);
    EXPECT_TRUE(store.rules.empty());
    add_rule(store, Rule{});
    EXPECT_TRUE(store.not_saved);
    EXPECT_EQ(store.rules.size(), 1u);
    RuleProgramChoices choices;
    const std::string note = rules_page_model(store, nullptr, 0, choices, system_local_clock()).note;
    EXPECT_EQ(note, store.read_error + " Your rules are not shown, and rules you make now last only until Varnoke closes.");
    EXPECT_NE(store.read_error.find(saved.path), std::string::npos) << store.read_error;
    EXPECT_TRUE(unreadable.restore());
    EXPECT_EQ(load_rules(saved.path).rules, saved.rules);

    // A missing file is no such case: the first rule writes it.
    RuleStore fresh = load_rules(folder.file("new/rules.txt"));
    EXPECT_FALSE(fresh.unread);
    add_rule(fresh, Rule{});
    EXPECT_FALSE(fresh.not_saved);
}

// A change a full disk kept from the file is saved at the next try once there is room, and
// until then the store says so; a try finds nothing to do once it is saved.
TEST(RulesFile, AChangeNotSavedIsSavedOnceItCan) {
    ScratchFolder folder;
    RuleStore store;
    store.path = folder.file("rules.txt");
    add_rule(store, app_rule(0, "k", "Editor", RuleAct::Tell));
    const std::string before = read_bytes(store.path);
    {
        FullDisk full;
        EXPECT_TRUE(set_rule_on(store, 1, false));
        EXPECT_TRUE(store.not_saved);
        EXPECT_FALSE(retry_rules_save(store).changed);
        EXPECT_TRUE(store.not_saved);
    }
    EXPECT_EQ(read_bytes(store.path), before);
    EXPECT_TRUE(retry_rules_save(store).changed);
    EXPECT_FALSE(store.not_saved);
    EXPECT_FALSE(load_rules(store.path).rules.at(0).on);
    EXPECT_FALSE(retry_rules_save(store).changed);
}

// A file that could not be read is read again once it can be: once its stamp changed (a file
// cut back under the size Varnoke reads), or while a rule made meanwhile waits to be saved (a
// file held open changes no stamp). Its rules are taken in, a rule made meanwhile under an id
// the file has takes the next, and the file is saved whole.
TEST(RulesFile, AnUnreadableFileIsReadAgainOnceItCanBe) {
    ScratchFolder folder;
    RuleStore saved;
    saved.path = folder.file("rules.txt");
    add_rule(saved, app_rule(0, "k", "Editor", RuleAct::Tell));
    add_rule(saved, app_rule(0, "j", "Player", RuleAct::Pause));
    const std::string text = read_bytes(saved.path);

    {
        UnreadableFile unreadable(saved.path);
        RuleStore store = load_rules(saved.path);
        ASSERT_TRUE(store.unread);
        EXPECT_EQ(add_rule(store, app_rule(0, "n", "New", RuleAct::Tell)), 1u);
        EXPECT_FALSE(retry_rules_save(store).changed);
        EXPECT_TRUE(store.unread);
        EXPECT_TRUE(unreadable.restore());
        const RulesRetry retried = retry_rules_save(store);
        EXPECT_TRUE(retried.changed);
        EXPECT_EQ(retried.moved, std::vector<uint64_t>{1});
        EXPECT_FALSE(store.unread);
        EXPECT_FALSE(store.not_saved) << store.save_error;
        EXPECT_TRUE(store.read_error.empty());
        EXPECT_TRUE(is_fresh_rule(store, 3));
        const RuleStore reread = load_rules(saved.path);
        EXPECT_EQ(ids_of(reread.rules), (std::vector<uint64_t>{1, 2, 3}));
        EXPECT_EQ(reread.rules.at(2).who.key, "n");
        EXPECT_EQ(reread.rules, store.rules);
    }

    // Over the size read at start: nothing waits, and the file is read once it is cut back.
    write_bytes(saved.path, text);
    std::filesystem::resize_file(fs_path(saved.path), 20 << 20);
    RuleStore store = load_rules(saved.path);
    ASSERT_TRUE(store.unread);
    EXPECT_FALSE(retry_rules_save(store).changed);
    write_bytes(saved.path, text);
    EXPECT_TRUE(retry_rules_save(store).changed);
    EXPECT_FALSE(store.unread);
    EXPECT_EQ(store.rules, saved.rules);
    EXPECT_EQ(read_bytes(saved.path), text);
}

// A save whose text would be longer than Varnoke reads of the file writes nothing and says so:
// the file stays readable, the change in memory.
TEST(RulesFile, NoSaveWritesMoreThanIsRead) {
    ScratchFolder folder;
    const std::string path = folder.file("rules.txt");
    const std::string damaged = "id=0\twho=" + std::string(100'000, 'd') + "\n";
    std::string text;
    while (text.size() + damaged.size() < (16 << 20)) text += damaged;
    write_bytes(path, text);
    RuleStore store = load_rules(path);
    ASSERT_FALSE(store.unread);
    add_rule(store, app_rule(0, "k", std::string(100'000, 'n'), RuleAct::Tell));
    EXPECT_TRUE(store.not_saved);
    // Both sizes are 16.0 MB rounded: they are told apart in bytes.
    EXPECT_EQ(store.save_error, "Could not save " + path +
                                    ": it would hold 16,801,829 bytes, more than the 16,777,216 bytes Varnoke reads "
                                    "of it. It is left as it is.");
    EXPECT_EQ(read_bytes(path), text);
    EXPECT_EQ(store.rules.size(), 1u);
}

// Two copies on one folder, each with the rules it read: what one adds, switches or removes
// survives the other's saves, and rules both add under one id are both kept. While another
// holds the lock nothing is written and the store says it could not save.
TEST(RulesFile, TwoCopiesSavingInTurnKeepEachOthersChanges) {
    ScratchFolder folder;
    RuleStore first;
    first.path = folder.file("rules.txt");
    add_rule(first, app_rule(0, "k", "Editor", RuleAct::Tell));
    add_rule(first, app_rule(0, "j", "Player", RuleAct::Tell));
    RuleStore second = load_rules(first.path);

    EXPECT_EQ(add_rule(first, app_rule(0, "a", "Alpha", RuleAct::Tell)), 3u);
    EXPECT_EQ(add_rule(second, app_rule(0, "b", "Beta", RuleAct::Pause)), 4u);  // 3 was taken meanwhile
    EXPECT_TRUE(is_fresh_rule(second, 4));
    EXPECT_FALSE(is_fresh_rule(second, 3));
    EXPECT_TRUE(set_rule_on(first, 1, false));
    remove_rule(second, 2);
    EXPECT_FALSE(first.not_saved);
    EXPECT_FALSE(second.not_saved);

    const std::vector<Rule> saved = load_rules(first.path).rules;
    EXPECT_EQ(ids_of(saved), (std::vector<uint64_t>{1, 3, 4}));
    EXPECT_FALSE(saved.at(0).on);
    EXPECT_EQ(saved.at(1).who.key, "a");
    EXPECT_EQ(saved.at(2).who.key, "b");
    EXPECT_EQ(second.rules, saved);

    const std::string before = read_bytes(first.path);
    Result<FileLock> held = try_lock_file(folder.file("rules.lock"));
    ASSERT_TRUE(held);
    EXPECT_TRUE(set_rule_on(first, 3, false));
    EXPECT_TRUE(first.not_saved);
    EXPECT_EQ(read_bytes(first.path), before);
    held->release();
    EXPECT_TRUE(set_rule_on(first, 4, false));
    EXPECT_FALSE(first.not_saved);
    const std::vector<Rule> after = load_rules(first.path).rules;
    EXPECT_EQ(ids_of(after), (std::vector<uint64_t>{1, 3, 4}));
    EXPECT_FALSE(after.at(1).on);
    EXPECT_FALSE(after.at(2).on);
}

// A copy that has not read the file since another changed it saves a firing: only the firing
// goes in. The other copy switched rule 4 off, removed rule 5 and added a rule, which took an
// id never given before; the firings on 4 and 5 bring back neither the old rule 4 nor rule 5.
TEST(RulesFile, AFiringSavedOverAnotherCopysChangesKeepsThem) {
    ScratchFolder folder;
    RuleStore first;
    first.path = folder.file("rules.txt");
    for (const char* key : {"a", "b", "c", "d", "e"}) add_rule(first, app_rule(0, key, key, RuleAct::Tell));
    RuleStore second = load_rules(first.path);

    EXPECT_TRUE(set_rule_on(second, 4, false));
    remove_rule(second, 5);
    EXPECT_EQ(add_rule(second, app_rule(0, "new", "New", RuleAct::Pause)), 6u);
    ASSERT_FALSE(second.not_saved);

    // As the rule engine records firings: appended to the stored rules, then saved.
    first.rules[3].fired.push_back({500, "d"});
    first.rules[4].fired.push_back({500, "e"});
    save_rules(first);
    ASSERT_FALSE(first.not_saved);

    const RuleStore saved = load_rules(first.path);
    EXPECT_EQ(ids_of(saved.rules), (std::vector<uint64_t>{1, 2, 3, 4, 6}));
    EXPECT_FALSE(saved.rules[3].on);
    EXPECT_EQ(saved.rules[3].fired, (std::vector<RuleFiring>{{500, "d"}}));
    EXPECT_EQ(saved.rules[4].who.key, "new");
    EXPECT_EQ(saved.rules[4].act, RuleAct::Pause);
    EXPECT_EQ(first.rules, saved.rules);

    // Both copies' firings of one rule are kept, at most five, oldest first; an edit of one field
    // here leaves the other copy's edit of another field.
    for (uint64_t t = 1; t <= 4; ++t) second.rules[0].fired.push_back({t, "a"});
    save_rules(second);
    first.rules[0].fired.push_back({600, "a"});
    first.rules[0].fired.push_back({700, "a"});
    EXPECT_TRUE(change_rule_field(first, 1, 3, 3, {}));  // 60 minutes
    EXPECT_TRUE(change_rule_field(second, 1, 1, 2, {}));  // the largest amount, over the stale store
    const Rule merged = load_rules(first.path).rules[0];
    EXPECT_EQ(merged.fired, (std::vector<RuleFiring>{{2, "a"}, {3, "a"}, {4, "a"}, {600, "a"}, {700, "a"}}));
    EXPECT_EQ(merged.minutes, 60u);
    EXPECT_EQ(merged.amount, 2u);
}

// An id the other copy gave and removed meanwhile is not given again by this one.
TEST(RulesFile, AnIdGivenAndRemovedByAnotherCopyIsNotTakenAgain) {
    ScratchFolder folder;
    RuleStore first;
    first.path = folder.file("rules.txt");
    add_rule(first, app_rule(0, "a", "A", RuleAct::Tell));
    RuleStore second = load_rules(first.path);
    EXPECT_EQ(add_rule(second, app_rule(0, "b", "B", RuleAct::Tell)), 2u);
    remove_rule(second, 2);
    EXPECT_EQ(add_rule(first, app_rule(0, "c", "C", RuleAct::Tell)), 3u);
    EXPECT_EQ(ids_of(load_rules(first.path).rules), (std::vector<uint64_t>{1, 3}));
}

// A line that makes no rule (damaged, with a field past the longest read, an id past what the
// window carries, or the id of a line above it) is left out, said on the page and kept in the
// file byte for byte when the rules are saved; a field of a key Varnoke does not know stays
// with its rule.
TEST(RulesFile, LinesThatMakeNoRuleAreKeptAndSaid) {
    ScratchFolder folder;
    const std::string path = folder.file("rules.txt");
    const std::string rule = "id=1\twho=any\tamount=1\tresource=processor\tminutes=5\tact=tell\ton=1\tcolour=a\\tb";
    const std::string damaged = "id=2\twho=nobody\tname=\xff\xfe";
    const std::string at_bound = "id=3\twho=app\tkey=k\tname=" + std::string(largest_line_field - 5, 'n');
    const std::string past_bound = "id=4\twho=app\tkey=k\tname=" + std::string(largest_line_field - 4, 'n');
    const std::string same_id = "id=3\twho=pc\tamount=2";
    const std::string past_window = "id=2147483648\twho=pc";
    write_bytes(path, std::string(header) + rule + "\n" + damaged + "\r\n" + at_bound + "\n" + past_bound + "\n" +
                          same_id + "\n" + past_window + "\n");

    RuleStore store = load_rules(path);
    EXPECT_EQ(ids_of(store.rules), (std::vector<uint64_t>{1, 3}));
    ASSERT_TRUE(store.rules[0].as_read);
    EXPECT_EQ(store.rules[0].as_read->fields.back(), "colour=a\\tb");
    // Each kept byte for byte, the CR before a line's LF too.
    const std::vector<std::string> kept = {damaged + "\r", past_bound, same_id, past_window};
    EXPECT_EQ(store.unreadable_lines, kept);
    RuleProgramChoices choices;
    EXPECT_EQ(rules_page_model(store, nullptr, 0, choices, system_local_clock()).note,
              "4 lines of " + path +
                  " could not be read as rules (damaged, with the number of a line above it or a number over "
                  "2147483647, or with a part longer than Varnoke reads). Varnoke leaves them in the file as they "
                  "are.");

    EXPECT_TRUE(set_rule_on(store, 1, false));
    ASSERT_FALSE(store.not_saved);
    const std::string saved = read_bytes(path);
    for (const std::string& line : kept) EXPECT_NE(saved.find("\n" + line + "\n"), std::string::npos) << line;
    EXPECT_NE(saved.find("\ton=0\tcolour=a\\tb\n"), std::string::npos) << saved.substr(0, 300);
    EXPECT_EQ(load_rules(path).rules, store.rules);
    EXPECT_EQ(load_rules(path).unreadable_lines, kept);
}

// What a rule's line holds that this version does not take is saved as read while the rule goes
// by what it took (off, telling); a part changed here is written anew, and a part read that this
// version turned never comes back with it. Comments stay where they were.
TEST(RulesFile, ValuesNotTakenAreSavedAsRead) {
    ScratchFolder folder;
    const std::string path = folder.file("rules.txt");
    const std::string head = "who=app\tkey=k\tname=Paint\tamount=1\tresource=memory\tminutes=5";
    struct Case {
        std::string line;      // without its id
        bool on;               // as the rule goes
        RuleAct act;
        bool end_confirmed;
    };
    const Case cases[] = {
        {head + "\tact=end\ton=yes", false, RuleAct::End, false},
        {head + "\tact=end\ton=1\tend-confirmed=true", true, RuleAct::End, false},
        {"who=any\tamount=1\tresource=disk\tminutes=5\tact=end\ton=1", true, RuleAct::Tell, false},
        {"who=app\tkey=k\tname=Paint\tamount=1\tresource=network\tminutes=5\tact=pause\ton=1", true, RuleAct::Tell,
         false},
        {head + "\tact=tell\ton=1\tnote=\\qx\tcol\xffour=a\xfe", true, RuleAct::Tell, false},
        {"who=app\tkey=k\xff\tname=\\P\tamount=1\tresource=memory\tminutes=5\tact=tell\ton=1", true, RuleAct::Tell,
         false},
        {head + "\tact=tell\ton=0\tfired=+5:Paint", false, RuleAct::Tell, false},
    };
    // The last rule is the one the save changes; the comments are among the others.
    std::string text = std::string(header) + "last-id=20\n# the user's note\n";
    for (size_t i = 0; i < std::size(cases); ++i) {
        text += fmt::format("id={}\t{}\n", i + 1, cases[i].line);
        if (i == 2) text += "# after the third\n";
    }
    text += "id=20\t" + head + "\tact=tell\ton=0\n# at the end\n";
    write_bytes(path, text);

    RuleStore store = load_rules(path);
    ASSERT_EQ(store.rules.size(), std::size(cases) + 1);
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(store.rules[i].on, cases[i].on) << cases[i].line;
        EXPECT_EQ(store.rules[i].act, cases[i].act) << cases[i].line;
        EXPECT_EQ(store.rules[i].end_confirmed, cases[i].end_confirmed) << cases[i].line;
    }
    ASSERT_TRUE(set_rule_on(store, 20, true));
    ASSERT_FALSE(store.not_saved) << store.save_error;
    const std::string saved = read_bytes(path);
    EXPECT_EQ(saved, std::string(text).replace(text.find("id=20\t" + head + "\tact=tell\ton=0"),
                                               ("id=20\t" + head + "\tact=tell\ton=0").size(),
                                               "id=20\t" + head + "\tact=tell\ton=1"));

    // Parts changed are written anew, the rest as read; the network rule moved to another
    // resource stays a rule on the PC that tells, never an app rule that pauses.
    ASSERT_TRUE(set_rule_on(store, 1, true));
    ASSERT_TRUE(answer_end_question(store, 2, true));
    ASSERT_TRUE(change_rule_field(store, 4, 2, 0, {}));
    ASSERT_FALSE(store.not_saved) << store.save_error;
    const std::string changed = read_bytes(path);
    EXPECT_NE(changed.find("id=1\t" + head + "\tact=end\ton=1\n"), std::string::npos) << changed;
    EXPECT_NE(changed.find("id=2\t" + head + "\tact=end\ton=1\tend-confirmed=1\n"), std::string::npos) << changed;
    EXPECT_NE(changed.find("id=4\twho=pc\tamount=1\tresource=processor\tminutes=5\tact=tell\ton=1\n"),
              std::string::npos)
        << changed;
    EXPECT_NE(changed.find("\n# after the third\nid=4\t"), std::string::npos) << changed;
    EXPECT_EQ(load_rules(path).rules, store.rules);
}

// A line that makes no rule keeps the id it was written with, up to the largest a rule has: a
// new rule follows it, so that no two lines carry one id.
TEST(RulesFile, ALineThatMakesNoRuleKeepsItsId) {
    const std::string rules = "id=1\twho=pc\nid=3\twho=pc\n";
    struct Case {
        std::string text;
        uint64_t last_id;
    };
    const Case cases[] = {
        {rules + "id=7\twho=nobody\n", 7},
        {"last-id=9\n" + rules + "id=7\twho=nobody\n", 9},
        {rules + "id=2147483647\twho=nobody\n", 2147483647},
        {rules + "id=2147483648\twho=pc\n", 3},  // past what a rule has
        {rules + "id=7x\twho=pc\n", 3},
        {"last-id=18446744073709551615\n" + rules, 3},  // past what a line has
    };
    for (const Case& c : cases) EXPECT_EQ(last_rule_id(std::string(header) + c.text), c.last_id) << c.text;

    ScratchFolder folder;
    const std::string path = folder.file("rules.txt");
    write_bytes(path, std::string(header) + cases[0].text);
    RuleStore store = load_rules(path);
    EXPECT_EQ(add_rule(store, app_rule(0, "k", "Editor", RuleAct::Tell)), 8u);
    ASSERT_FALSE(store.not_saved) << store.save_error;
    EXPECT_EQ(ids_of(load_rules(path).rules), (std::vector<uint64_t>{1, 3, 8}));
}

TEST(RuleNormalForm, MendsWhatReadingDrops) {
    struct Case {
        const char* name;
        Rule in;
        Rule out;
    };
    const auto with = [](Rule rule, auto change) {
        change(rule);
        return rule;
    };
    const Rule end_app = with(app_rule(1, "k", "N", RuleAct::End), [](Rule& r) { r.end_confirmed = true; });
    const Case cases[] = {
        {"amount 3 and minutes 10", with(Rule{}, [](Rule& r) { r.amount = 3; r.minutes = 10; }),
         with(Rule{}, [](Rule& r) { r.amount = 2; r.minutes = 5; })},
        {"an end rule on an app keeps its consent", end_app, end_app},
        {"network on an app becomes a telling rule on the PC",
         with(end_app, [](Rule& r) { r.resource = RuleResource::Network; }),
         with(Rule{}, [](Rule& r) { r.id = 1; r.on = true; r.who.kind = RuleWho::Pc; r.resource = RuleResource::Network; })},
        {"acting needs an app", with(Rule{}, [](Rule& r) { r.who.kind = RuleWho::Pc; r.act = RuleAct::Pause; }),
         with(Rule{}, [](Rule& r) { r.who.kind = RuleWho::Pc; })},
        {"consent only for ending", with(end_app, [](Rule& r) { r.act = RuleAct::LimitCores; }),
         with(end_app, [](Rule& r) { r.act = RuleAct::LimitCores; r.end_confirmed = false; })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rule rule = c.in;
        normalize_rule(rule);
        EXPECT_EQ(rule, c.out);
    }
}

TEST(RuleStoreOperations, AddGivesTheNextIdAndMarksItFresh) {
    ScratchFolder folder;
    RuleStore store;
    store.path = folder.file("rules.txt");
    EXPECT_EQ(add_rule(store, Rule{}), 1u);
    store.rules = {app_rule(2, "a", "A", RuleAct::Tell), app_rule(9, "b", "B", RuleAct::Tell)};
    EXPECT_EQ(add_rule(store, Rule{}), 10u);
    EXPECT_TRUE(is_fresh_rule(store, 10));
    EXPECT_FALSE(is_fresh_rule(store, 9));
    EXPECT_EQ(ids_of(store.rules), (std::vector<uint64_t>{2, 9, 10}));

    // Removing saves even for an unknown id, and a removed rule's id is never given again, also
    // by a copy that reads the file afterwards.
    std::filesystem::remove(fs_path(store.path));
    remove_rule(store, 77);
    EXPECT_EQ(read_bytes(store.path), rules_text(store.rules));
    remove_rule(store, 10);
    EXPECT_EQ(add_rule(store, Rule{}), 11u);
    remove_rule(store, 11);
    RuleStore later = load_rules(store.path);
    EXPECT_EQ(ids_of(later.rules), (std::vector<uint64_t>{2, 9}));
    EXPECT_EQ(add_rule(later, Rule{}), 12u);
}

// The highest id given is kept in the file, while a file written before it was (no such line)
// still loads and goes by its rules' ids.
TEST(RuleStoreOperations, IdsAreNeverGivenTwice) {
    struct Case {
        const char* name;
        std::string text;
        uint64_t next;
    };
    const std::string line2 = "id=2\twho=any\tamount=1\tresource=processor\tminutes=5\tact=tell\ton=1\n";
    const Case cases[] = {
        {"no last-id line", std::string(header) + line2, 3},
        {"a higher last id", std::string(header) + "last-id=40\n" + line2, 41},
        {"a last id under a rule's", std::string(header) + "last-id=1\n" + line2, 3},
        {"a damaged last id", std::string(header) + "last-id=4x\n" + line2, 3},
        {"only a last id", std::string(header) + "last-id=7\r\n", 8},
    };
    ScratchFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_bytes(folder.file("rules.txt"), c.text);
        RuleStore store = load_rules(folder.file("rules.txt"));
        EXPECT_EQ(store.rules.size(), c.text.find("id=2") == std::string::npos ? 0u : 1u);
        EXPECT_EQ(add_rule(store, Rule{}), c.next);
        EXPECT_EQ(load_rules(store.path).last_id, c.next);
    }
}

// A rule read with the largest id a rule can have leaves no id for a new one: nothing is added
// or written, and the page says no more rules can be added until that rule goes.
TEST(RuleStoreOperations, NoIdPastTheLargestOne) {
    ScratchFolder folder;
    const std::string path = folder.file("rules.txt");
    write_bytes(path, "id=2147483646\twho=any\tamount=1\tresource=processor\tminutes=5\tact=tell\ton=1\n");
    RuleStore store = load_rules(path);
    EXPECT_EQ(add_rule(store, Rule{}), 2147483647u);
    EXPECT_FALSE(store.not_saved);
    EXPECT_EQ(ids_of(load_rules(path).rules), (std::vector<uint64_t>{2147483646u, 2147483647u}));

    const std::string before = read_bytes(path);
    EXPECT_EQ(add_rule(store, Rule{}), 0u);
    EXPECT_FALSE(store.not_saved);
    EXPECT_EQ(store.rules.size(), 2u);
    EXPECT_EQ(read_bytes(path), before);
    RuleProgramChoices choices;
    EXPECT_EQ(rules_page_model(store, nullptr, 0, choices, system_local_clock()).note,
              "No more rules can be added: Varnoke has given every number a rule can have, and it never gives one "
              "twice.");

    // Removing the rule frees no number.
    remove_rule(store, 2147483647u);
    EXPECT_EQ(add_rule(store, Rule{}), 0u);
    EXPECT_TRUE(store.full);
}

TEST(RuleStoreOperations, ChangeSavesOnlyWhatDiffers) {
    const RuleProgramChoices choices = {RuleWho{RuleWho::Any, {}, {}}, RuleWho{RuleWho::Pc, {}, {}},
                                        RuleWho{RuleWho::App, "a", "Alpha"}, RuleWho{RuleWho::App, "b", "Beta"},
                                        RuleWho{RuleWho::App, "a", "Alpha renamed"}};
    Rule confirmed = app_rule(5, "a", "Alpha", RuleAct::End);
    confirmed.end_confirmed = true;
    Rule on_any;
    on_any.id = 5;
    struct Case {
        const char* name;
        Rule before;
        int32_t field;
        int32_t index;
        bool changed;
        std::function<void(Rule&)> expect;  // applied to before
    };
    const Case cases[] = {
        {"the same program again", confirmed, 0, 2, false, [](Rule&) {}},
        {"another program takes back the consent", confirmed, 0, 3, true,
         [](Rule& r) { r.who = {RuleWho::App, "b", "Beta"}; r.end_confirmed = false; }},
        {"a new name of the same program keeps it", confirmed, 0, 4, true, [](Rule& r) { r.who.name = "Alpha renamed"; }},
        {"any program: acting goes", confirmed, 0, 0, true,
         [](Rule& r) { r.who = {RuleWho::Any, {}, {}}; r.act = RuleAct::Tell; r.end_confirmed = false; }},
        {"a program past the choices", confirmed, 0, 5, false, [](Rule&) {}},
        {"another amount keeps the consent", confirmed, 1, 0, true, [](Rule& r) { r.amount = 0; }},
        {"an amount past 2 is 2", confirmed, 1, 9, true, [](Rule& r) { r.amount = 2; }},
        {"a negative index counts as 0", confirmed, 2, -3, false, [](Rule&) {}},
        {"resource 5", confirmed, 2, 5, false, [](Rule&) {}},
        {"network", confirmed, 2, 4, true,
         [](Rule& r) { r.who = {RuleWho::Pc, {}, {}}; r.resource = RuleResource::Network; r.act = RuleAct::Tell; r.end_confirmed = false; }},
        {"an hour", confirmed, 3, 3, true, [](Rule& r) { r.minutes = 60; }},
        {"minutes 4", confirmed, 3, 4, false, [](Rule&) {}},
        {"end on any program", on_any, 4, 4, false, [](Rule&) {}},
        {"pause on an app", confirmed, 4, 3, true, [](Rule& r) { r.act = RuleAct::Pause; r.end_confirmed = false; }},
        {"an unknown field", confirmed, 7, 0, false, [](Rule&) {}},
    };
    ScratchFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RuleStore store;
        store.path = folder.file("rules.txt");
        store.rules = {c.before};
        std::filesystem::remove(fs_path(store.path));
        EXPECT_EQ(change_rule_field(store, 5, c.field, c.index, choices), c.changed);
        Rule expected = c.before;
        c.expect(expected);
        EXPECT_EQ(store.rules.at(0), expected);
        EXPECT_EQ(is_fresh_rule(store, 5), c.changed);
        EXPECT_EQ(exists(store.path), c.changed);
    }
}

TEST(RuleStoreOperations, SwitchAndAnswer) {
    ScratchFolder folder;
    RuleStore store;
    store.path = folder.file("rules.txt");
    store.rules = {app_rule(3, "a", "Alpha", RuleAct::End), app_rule(4, "b", "Beta", RuleAct::End)};

    // An unknown id changes nothing and writes nothing.
    EXPECT_FALSE(set_rule_on(store, 0, false));
    EXPECT_FALSE(answer_end_question(store, 8, true));
    EXPECT_TRUE(store.fresh_ids.empty());
    EXPECT_FALSE(exists(store.path));

    EXPECT_TRUE(answer_end_question(store, 3, true));
    EXPECT_TRUE(store.rules[0].end_confirmed);
    EXPECT_TRUE(answer_end_question(store, 4, false));
    EXPECT_EQ(store.rules[1].act, RuleAct::Tell);
    EXPECT_TRUE(set_rule_on(store, 3, false));
    EXPECT_FALSE(store.rules[0].on);
    EXPECT_EQ(store.fresh_ids, (std::set<uint64_t>{3, 4}));
    EXPECT_EQ(load_rules(store.path).rules, store.rules);
}
