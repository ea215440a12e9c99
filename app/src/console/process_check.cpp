#include "console/process_check.h"

#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "base/datafolder.h"
#include "base/text.h"
#include "processes/process_details.h"
#include "console/dump.h"

std::optional<uint32_t> process_check_pid(const std::vector<std::string>& args) {
    const std::string* value = option_value(args, "--nerd-check");
    if (!value) return std::nullopt;
    return parse_whole_number<uint32_t>(*value);
}

std::optional<std::string> process_check_text(const Snapshot& snapshot, uint32_t pid, uint32_t own_pid) {
    for (const AppGroup& line : snapshot.apps) {
        for (const ProcessInfo& m : line.members) {
            if (m.pid != pid) continue;
            const AncestorChain chain = ancestor_chain(snapshot.apps, pid);
            std::string family;
            for (size_t i = 1; i < chain.entries.size(); ++i) {
                if (i > 1) family += " < ";
                family += fmt::format("{} {}", chain.entries[i].file_name, chain.entries[i].pid);
            }
            const std::string started =
                start_source_text(chain.entries, chain.parent_ended, chain.missing_parent, own_pid);
            return printable(fmt::format("{} ({}), process {}, part of {}", m.name, m.facts ? m.facts->name : "",
                                         pid, line.name)) +
                   "\n" + printable("Started by: " + started) + "\n" + printable("Family: " + family) + "\n";
        }
    }
    return std::nullopt;
}

int run_process_check(const std::vector<std::string>& args) {
    const std::optional<uint32_t> pid = process_check_pid(args);
    if (!pid) return 2;

    Collector collector = new_collector_with_cards();
    collector.details_wanted = true;
    collector.details_pid = *pid;
    take_snapshot(collector);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const Snapshot snapshot = take_snapshot(collector);

    const std::optional<std::string> text = process_check_text(snapshot, *pid, collector.source.own_pid);
    const std::string out = text ? *text : fmt::format("No process {} is running.\n", *pid);
    const bool written = std::fwrite(out.data(), 1, out.size(), stdout) == out.size() && std::fflush(stdout) == 0;
    return text && written ? 0 : 1;
}
