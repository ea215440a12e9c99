/*
 * Loads, rereads and saves the store's rules file, which other copies of the program and the
 * user's editor may change at any time. load_rules fills a RuleStore with the file's rules, a
 * second copy of them (on_disk) and a fingerprint of the bytes it saw (seen). reread_rules and
 * save_rules both put the store's rules over the file as it is now through merge_rules. That merge
 * uses on_disk as the common ancestor, which lets it tell this store's edits, additions and
 * removals apart from the file's. Additions that collide with ids the file has given meanwhile
 * move to new ids, and each caller carries these moves into fresh_ids. retry_rules_save reads a
 * file that could not be read before, then tries a failed save again.
 */
#include "actions/rules_file.h"

#include <algorithm>
#include <functional>
#include <map>
#include <optional>

#include <fmt/format.h>

#include "actions/log.h"
#include "settings/merged_save.h"
#include "sys/clock.h"
#include "sys/files.h"
#include "sys/held_data_folder.h"

namespace {

// A rule's line is under 1 KB: this is tens of thousands of rules, far more than anyone makes.
constexpr uint64_t largest_rules_file = 16 << 20;

// A file's stamp older than this tells any later write by its time: file systems keep times in
// steps of up to 2 s (FAT).
constexpr uint64_t file_time_step = 2 * 10'000'000ULL;

// Without a stamp there is nothing to compare a later stamp with, so no fingerprint is kept. A
// reread then always reads the file, and a save never finds it unchanged. settled starts false, so
// the bytes are compared on each reread until the stamp ages past file_time_step.
std::optional<RulesFileSeen> seen_file(std::optional<FileStamp> stamp, std::string_view bytes) {
    if (!stamp) return std::nullopt;
    return RulesFileSeen{*stamp, std::hash<std::string_view>{}(bytes), false};
}

// Takes a file_stamp result: a failed stamp gives no fingerprint, as above.
std::optional<RulesFileSeen> seen_file(const Result<FileStamp>& stamp, std::string_view bytes) {
    return seen_file(stamp ? std::optional<FileStamp>(*stamp) : std::nullopt, bytes);
}

}  // namespace

// The stamp is taken before the bytes are read. A write landing between the two then leaves a
// stamp that differs from the file's next one, so the next reread reads it.
RuleStore load_rules(const std::string& path) {
    RuleStore store;
    store.path = path;
    const Result<FileStamp> stamp = file_stamp(path);
    const Result<std::optional<std::string>> bytes = read_file_if_present(path, largest_rules_file);
    // A read error marks the store unread, which stops every save and reread until
    // retry_rules_save reads the file. The stamp kept here lets that retry skip a file whose stamp
    // has not moved.
    store.unread = !bytes;
    if (!bytes) {
        store.read_error = data_file_failure(path, bytes.error());
        if (stamp) store.unread_stamp = *stamp;
    }
    // A missing file reads without error but with no bytes: the store is empty and not unread, so
    // the first save writes the file new.
    if (!bytes || !*bytes) return store;
    store.seen = seen_file(stamp, **bytes);
    RulesRead read = read_rules_text(**bytes);
    store.unreadable_lines = std::move(read.unreadable);
    store.comment_lines = std::move(read.comments);
    store.rules = std::move(read.rules);
    // on_disk is the ancestor for later merges: the rules exactly as read, before any change made
    // here.
    store.on_disk = store.rules;
    store.last_id = read.last_id;
    return store;
}

namespace {

// The firings in mine that before lacks, added to file's as a firing adds them.
void add_new_firings(std::vector<RuleFiring>& file, const std::vector<RuleFiring>& before,
                     const std::vector<RuleFiring>& mine) {
    // A firing is new only if on_disk's copy of the rule lacked it, and one the file already lists
    // is not added twice. At the cap the first entry is dropped, e.g. with a cap of 3, a list
    // [a,b,c] and a new d give [b,c,d].
    for (const RuleFiring& firing : mine) {
        if (std::find(before.begin(), before.end(), firing) != before.end()) continue;
        if (std::find(file.begin(), file.end(), firing) != file.end()) continue;
        if (file.size() >= kept_rule_firings) file.erase(file.begin());
        file.push_back(firing);
    }
}

// The file's rule with the fields this store changed (before to mine) put over it.
Rule merge_rule_fields(Rule file, const Rule& before, const Rule& mine) {
    // Three-way choice per field: the file's value is overwritten only where this store changed
    // the field since on_disk. E.g. minutes 10 on disk, 10 here and 15 in the file keeps 15; 20
    // here gives 20.
    const auto take = [](auto& there, const auto& was, const auto& now) {
        if (!(was == now)) there = now;
    };
    take(file.who, before.who, mine.who);
    take(file.amount, before.amount, mine.amount);
    take(file.resource, before.resource, mine.resource);
    take(file.minutes, before.minutes, mine.minutes);
    take(file.act, before.act, mine.act);
    take(file.on, before.on, mine.on);
    take(file.end_confirmed, before.end_confirmed, mine.end_confirmed);
    add_new_firings(file.fired, before.fired, mine.fired);
    normalize_rule(file);
    return file;
}

// a is a copy, so its firings can be replaced with b's; the two then compare equal only when every
// other field matches.
bool only_firings_differ(Rule a, const Rule& b) {
    a.fired = b.fired;
    return a == b;
}

}  // namespace

std::vector<Rule> merge_rules(const std::vector<Rule>& on_disk, const std::vector<Rule>& mine,
                              const std::vector<Rule>& file, uint64_t file_last_id, uint64_t& last_id,
                              std::vector<std::pair<uint64_t, uint64_t>>& renumbered) {
    // before is the ancestor by id, kept is this store's rules. merged starts as the file's rules,
    // so the file stands wherever this store changed nothing; on a duplicate id, emplace keeps the
    // first rule.
    std::map<uint64_t, const Rule*> before, kept;
    for (const Rule& rule : on_disk) before.emplace(rule.id, &rule);
    for (const Rule& rule : mine) kept.emplace(rule.id, &rule);
    std::map<uint64_t, Rule> merged;
    for (const Rule& rule : file) merged.emplace(rule.id, rule);
    // A rule the ancestor had that this store no longer has was removed here. It is dropped even
    // if the file still has it, edited or not.
    for (const auto& [id, rule] : before)
        if (!kept.count(id)) merged.erase(id);  // removed here
    // Every id the file now holds counts as given, even one above its own last id, so a new id is
    // never one the file uses.
    for (const auto& [id, rule] : merged) file_last_id = std::max(file_last_id, id);
    last_id = std::max(last_id, file_last_id);
    for (const Rule& rule : mine) {
        const auto was = before.find(rule.id);
        if (was != before.end()) {
            // Unchanged here: the file's version of the rule, or its removal, stands.
            if (*was->second == rule) continue;
            const auto there = merged.find(rule.id);
            // Edited both here and in the file, so the fields are merged. If the file removed the
            // rule, it comes back only when this store changed more than its firings.
            if (there != merged.end()) there->second = merge_rule_fields(there->second, *was->second, rule);
            else if (!only_firings_differ(rule, *was->second)) merged.emplace(rule.id, rule);  // edited here, removed there
            continue;
        }
        const auto taken = merged.find(rule.id);
        // A rule missing from the ancestor was added here. It keeps its id when the file holds the
        // identical rule under it, or when the id is above every id the file gave. E.g. with a
        // file last id of 7, a rule added here as 8 keeps 8, but one added as 6 moves.
        if (taken != merged.end() ? taken->second == rule : rule.id > file_last_id) {
            last_id = std::max(last_id, rule.id);
            merged[rule.id] = rule;
            continue;
        }
        // Added here under an id the file gave meanwhile (to a rule kept or since removed):
        // this one moves to the next id.
        const std::optional<uint64_t> id = next_rule_id(std::max(last_id, rule.id));
        if (!id) continue;
        last_id = *id;
        // Callers move fresh_ids and report the move from these pairs.
        renumbered.emplace_back(rule.id, *id);
        Rule moved = rule;
        moved.id = *id;
        merged.emplace(*id, std::move(moved));
    }
    std::vector<Rule> rules;
    rules.reserve(merged.size());
    // A std::map iterates in ascending key order, which keeps the result sorted by id.
    for (auto& [id, rule] : merged) rules.push_back(std::move(rule));
    return rules;
}

std::vector<RuleChange> reread_rules(RuleStore& store) {
    // A store that could not read its file, or has no path, is left to retry_rules_save.
    if (store.unread || store.path.empty()) return {};
    const Result<FileStamp> stamp = file_stamp(store.path);
    if (!stamp) return {};
    const bool same_stamp = store.seen && store.seen->stamp == *stamp;
    // With the same stamp, a settled fingerprint means any later write would have changed the
    // stamp, so nothing needs reading.
    if (same_stamp && store.seen->settled) return {};
    const Result<std::optional<std::string>> bytes = read_file_if_present(store.path, largest_rules_file);
    if (!bytes || !*bytes) return {};
    // Same stamp and same bytes means nothing changed. settled turns true once the stamp is more
    // than file_time_step older than now, and after that the bytes are no longer read on this
    // path.
    if (same_stamp && store.seen->hash == std::hash<std::string_view>{}(**bytes)) {
        store.seen->settled = file_time_now() > stamp->modified + file_time_step;
        return {};
    }
    // Another writer is at it, or was: what it wrote is taken in only once two reads agree, so
    // that a file read while an editor writes it takes no rule for deleted.
    const Result<FileLook> look = read_steadily(store.path, largest_rules_file);
    if (!look || !look->text) return {};
    RulesRead read = read_rules_text(*look->text);
    std::vector<Rule> file = std::move(read.rules);
    // The merge works on a copy of last_id, and the store is changed only afterwards: the
    // comparison below still needs the rules as they were.
    uint64_t last_id = store.last_id;
    std::vector<std::pair<uint64_t, uint64_t>> renumbered;
    std::vector<Rule> merged = merge_rules(store.on_disk, store.rules, file, read.last_id, last_id, renumbered);
    for (const auto& [from, to] : renumbered)
        if (store.fresh_ids.erase(from)) store.fresh_ids.insert(to);

    std::vector<RuleChange> changes;
    std::map<uint64_t, const Rule*> now;
    for (const Rule& rule : merged) now.emplace(rule.id, &rule);
    // Each old rule is compared with its merged form. One that is gone gives Removed, one switched
    // from on to off gives SwitchedOff, and any other change beyond firings gives Changed. Rules
    // that are new from the file give no entry.
    for (const Rule& rule : store.rules) {
        const auto it = now.find(rule.id);
        if (it == now.end()) changes.push_back({rule.id, RuleChange::Removed});
        else if (rule.on && !it->second->on) changes.push_back({rule.id, RuleChange::SwitchedOff});
        else if (!only_firings_differ(rule, *it->second)) changes.push_back({rule.id, RuleChange::Changed});
    }
    store.rules = std::move(merged);
    // on_disk becomes the file's rules just read, not the merge, so the changes not yet saved
    // still count as changes against the file.
    store.on_disk = std::move(file);
    // The fingerprint comes from read_steadily's stamp and text, the same bytes that were merged.
    store.seen = seen_file(look->stamp, *look->text);
    store.unreadable_lines = std::move(read.unreadable);
    store.comment_lines = std::move(read.comments);
    store.last_id = last_id;
    return changes;
}

std::vector<std::pair<uint64_t, uint64_t>> save_rules(RuleStore& store, int lock_attempts) {
    // Set first, so that every early return below leaves the store marked as not saved.
    store.not_saved = true;
    const auto failed = [&](std::string why) {
        store.save_error = std::move(why);
        return std::vector<std::pair<uint64_t, uint64_t>>{};
    };
    if (store.path.empty()) return failed("Varnoke has no place to keep its rules.");
    // A file that could not be read is never overwritten; its read error becomes the save error.
    if (store.unread) return failed(store.read_error);
    const std::string folder = parent_folder(store.path);
    if (!folder.empty())
        if (const Result<void> made = create_folders(folder); !made) return failed(made.error().message);
    // What the last merge made; the file may change under the save and be merged over again.
    uint64_t last_id = 0;
    std::vector<Rule> merged;
    std::vector<std::pair<uint64_t, uint64_t>> renumbered;
    RulesRead read;
    // save_merged may call the first callback more than once when the file changes before the
    // rename. The callback therefore resets last_id and renumbered each time, so the captured
    // variables hold only the last merge.
    const MergedSave save =
        save_merged(store.path, largest_rules_file, lock_attempts, [&](const FileLook& now) -> std::optional<std::string> {
            last_id = store.last_id;
            renumbered.clear();
            read = now.text ? read_rules_text(*now.text) : RulesRead{};
            // A file deleted meanwhile (its header calls that safe) is written again whole.
            merged = now.text ? merge_rules(store.on_disk, store.rules, read.rules, read.last_id, last_id, renumbered)
                              : store.rules;
            // The file's unreadable lines and comments are written back along with the merged
            // rules.
            return rules_text(merged, last_id, read.unreadable, read.comments);
        },
        [&](const FileLook& now) {
            // Reports whether the file read under the lock has exactly the stamp and bytes that
            // seen recorded.
            return store.seen && now.stamp == store.seen->stamp && now.text &&
                   std::hash<std::string_view>{}(*now.text) == store.seen->hash;
        });
    switch (save.step) {
        case MergedSave::Saved: break;
        case MergedSave::LockRefused: {
            // The refusal names the lock file beside the rules file.
            const std::string lock_path = sibling_with_extension(store.path, ".lock");
            return failed(fmt::format("Could not save {}: {}.", store.path, lock_refusal_reason(lock_path, save.error)));
        }
        case MergedSave::KeptChanging: return failed(save.error.message);
        case MergedSave::Unread:
        case MergedSave::WriteFailed: return failed(data_file_failure(store.path, save.error));
    }
    // Read under the lock: no other copy's save can come between the write and this.
    store.seen = save.text ? seen_file(save.stamp, *save.text) : std::nullopt;
    // last_id is raised to every id written, renumbered additions included.
    for (const Rule& rule : merged) last_id = std::max(last_id, rule.id);
    store.last_id = last_id;
    for (const auto& [from, to] : renumbered)
        if (store.fresh_ids.erase(from)) store.fresh_ids.insert(to);
    // After a save the rules, on_disk and the file agree, so the next merge finds no pending
    // change.
    store.rules = merged;
    store.on_disk = std::move(merged);
    store.unreadable_lines = std::move(read.unreadable);
    store.comment_lines = std::move(read.comments);
    store.not_saved = false;
    store.save_error.clear();
    return renumbered;
}

RulesRetry retry_rules_save(RuleStore& store, int lock_attempts) {
    RulesRetry retry;
    // With no path there is nothing to read or save: the result is empty.
    if (store.path.empty()) return retry;
    if (store.unread) {
        const Result<FileStamp> stamp = file_stamp(store.path);
        const std::optional<FileStamp> now = stamp ? std::optional<FileStamp>(*stamp) : std::nullopt;
        // An unchanged stamp and no change waiting to be saved: the read is not tried again.
        if (now == store.unread_stamp && !store.not_saved) return retry;
        store.unread_stamp = now;
        const Result<std::optional<std::string>> bytes = read_file_if_present(store.path, largest_rules_file);
        // A read that fails again updates the error and keeps the store unread. unread_stamp
        // already holds the new stamp, so the next try waits for another change or a pending save.
        if (!bytes) {
            store.read_error = data_file_failure(store.path, bytes.error());
            return retry;
        }
        // Every rule of this store was made while the file could not be read: none is the file's.
        RulesRead read = *bytes ? read_rules_text(**bytes) : RulesRead{};
        uint64_t last_id = store.last_id;
        std::vector<std::pair<uint64_t, uint64_t>> renumbered;
        // An empty ancestor makes every rule here an addition. Each keeps its id only when the
        // file has the identical rule, or when the id is above every id the file gave; otherwise
        // it moves.
        store.rules = merge_rules({}, store.rules, read.rules, read.last_id, last_id, renumbered);
        for (const auto& [from, to] : renumbered) {
            retry.moved.push_back(from);
            if (store.fresh_ids.erase(from)) store.fresh_ids.insert(to);
        }
        store.on_disk = std::move(read.rules);
        store.unreadable_lines = std::move(read.unreadable);
        store.comment_lines = std::move(read.comments);
        store.last_id = last_id;
        // A missing file leaves no fingerprint.
        store.seen = *bytes ? seen_file(stamp, **bytes) : std::nullopt;
        store.unread = false;
        store.read_error.clear();
        store.unread_stamp.reset();
        retry.changed = true;
    }
    // This also runs right after the read above, so a store that had failed to save is saved at
    // once. A save that succeeds counts as a change.
    if (store.not_saved) {
        for (const auto& [from, to] : save_rules(store, lock_attempts)) retry.moved.push_back(from);
        retry.changed = retry.changed || !store.not_saved;
    }
    return retry;
}
