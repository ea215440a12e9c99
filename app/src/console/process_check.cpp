/*
 * Builds the text of the per-process check. The text covers the process's group in the snapshot,
 * who started it and its ancestors, then facts read from the process itself: its threads, its
 * modules and, on request, its open handles. run_process_check samples twice and finds the process
 * in the second snapshot. It fills a ProcessCheckReads only as far as the snapshot's detail
 * allows, then hands it to process_check_details_text. The text helpers take everything as
 * arguments, so they can run against a prepared snapshot and prepared reads.
 */
#include "console/process_check.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "activity/handles.h"
#include "base/option_value.h"
#include "base/text.h"
#include "expert/expert_table.h"
#include "expert/process_pane.h"
#include "processes/process_details.h"
#include "sys/elevation.h"
#include "sys/env.h"
#include "sys/process_control.h"
#include "console/arguments.h"
#include "console/dump.h"
#include "console/console_output.h"

std::optional<uint32_t> process_check_pid(const std::vector<std::string>& args) {
    const std::string* value = option_value(args, "--nerd-check");
    if (!value) return std::nullopt;
    return parse_whole_number<uint32_t>(*value);
}

std::optional<std::string> process_check_text(const Snapshot& snapshot, uint32_t pid, uint32_t own_pid) {
    for (const AppGroup& line : snapshot.apps) {
        for (const ProcessInfo& m : line.members) {
            if (m.pid != pid) continue;
            // Entry 0 of the chain is left out of the family line, and the rest are joined with "
            // < ". With entries [x, a 10, b 4] the line reads "a 10 < b 4".
            const AncestorChain chain = ancestor_chain(snapshot.apps, pid);
            std::string family;
            for (size_t i = 1; i < chain.entries.size(); ++i) {
                if (i > 1) family += " < ";
                family += fmt::format("{} {}", chain.entries[i].file_name, chain.entries[i].pid);
            }
            const std::string started =
                start_source_text(chain.entries, chain.parent_ended, chain.missing_parent, own_pid, own_system());
            // With no facts known, the facts name is empty and the line shows "()" after the
            // process name.
            return printable(fmt::format("{} ({}), process {}, part of {}", m.name, m.facts ? m.facts->name : "",
                                         pid, line.name)) +
                   "\n" + printable("Started by: " + started) + "\n" + printable("Family: " + family) + "\n";
        }
    }
    return std::nullopt;
}

std::string process_check_details_text(const ProcessCheckReads& reads, const ProcessDetail* detail) {
    const ProcessDeepDetails& deep = reads.deep;
    const std::string unknown = "not readable";
    std::string out;
    out += printable("User: " + deep.user.value_or(unknown)) + "\n";
    out += printable("Integrity: " + (deep.integrity ? integrity_text(deep.integrity) : unknown)) + "\n";
    out += printable("Kind: " + (deep.machine ? machine_text(deep.machine) : unknown)) + "\n";
    out += printable("Working folder: " + deep.folder.value_or(unknown)) + "\n";
    // Without the snapshot's detail only the four lines above are given: no thread, module or
    // service-tag lines.
    if (!detail) return out;
    out += fmt::format("Threads: {} ({} handles)\n", detail->threads.size(), detail->handle_count);
    // The count line gives all threads, but only the first 10 are listed.
    for (size_t i = 0; i < detail->threads.size() && i < 10; ++i) {
        const ThreadRow& t = detail->threads[i];
        const auto start = reads.start_addresses.find(t.tid);
        // A start address read separately for the thread wins over the one in the snapshot's row.
        const uint64_t address = start != reads.start_addresses.end() ? start->second : t.start_address;
        out += printable(fmt::format("  {:>6} {:>6} {} {}", t.tid, share_percent_text(t.cpu_share),
                                     thread_state_text(t.state, t.wait_reason), code_address_text(address, &reads.modules))) +
               "\n";
    }
    // When the module listing carries a message, it stands in place of the module count.
    out += printable("Modules: " + (reads.modules.message ? *reads.modules.message
                                                          : std::to_string(reads.modules.modules.size()))) +
           "\n";
    if (reads.service_tags)
        out += fmt::format("Service tags read: {} of {} threads\n", reads.service_tags->size(), detail->threads.size());
    return out;
}

namespace {

// The first member with the pid decides; a pid found nowhere counts as hosting no services.
bool hosts_services(const Snapshot& snapshot, uint32_t pid) {
    for (const AppGroup& line : snapshot.apps)
        for (const ProcessInfo& m : line.members)
            if (m.pid == pid) return !m.services.empty();
    return false;
}

}  // namespace

int run_process_check(const std::vector<std::string>& args) {
    const std::optional<uint32_t> pid = process_check_pid(args);
    if (!pid) return refuse_with_usage("--nerd-check <pid> [--handles]");

    Collector collector = new_collector_with_cards();
    collector.details_wanted = true;
    collector.details_pid = *pid;
    // The first snapshot is thrown away. The second, taken 500 ms later, is the one examined, so
    // its figures have an earlier sample to be measured against.
    take_snapshot(collector);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const Snapshot snapshot = take_snapshot(collector);

    std::optional<std::string> text = process_check_text(snapshot, *pid, collector.source.own_pid);
    if (text) {
        // The detail counts only when it is for the asked pid; otherwise the thread, module and
        // service reads are skipped.
        const ProcessDetail* detail =
            snapshot.process_detail && snapshot.process_detail->pid == *pid ? &*snapshot.process_detail : nullptr;
        ProcessCheckReads reads;
        reads.deep = read_process_deep_details(*pid);
        if (detail) {
            std::vector<uint32_t> ids;
            for (const ThreadRow& t : detail->threads) ids.push_back(t.tid);
            reads.start_addresses = thread_start_addresses(ids);
            reads.modules = list_loaded_modules(*pid, is_elevated());
            // Service tags are read only for a process that hosts services; otherwise the field
            // stays empty and no tag line is printed.
            if (hosts_services(snapshot, *pid)) reads.service_tags = thread_service_tags(*pid, ids);
        }
        *text += process_check_details_text(reads, detail);
        if (std::find(args.begin(), args.end(), "--handles") != args.end())
            *text += handle_lines_text(list_open_handles(*pid, 100'000));
    }
    print_out(text ? *text : fmt::format("No process {} is running.\n", *pid));
    // The exit code is 0 when the process was found and 1 when it was not.
    return text ? 0 : 1;
}
