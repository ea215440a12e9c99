/*
 * Turns the counts a short trace drained into the words of its action-log entry. short_trace_words
 * picks one of two modes. Network mode sums each snapshot app's sent and received bytes over its
 * member processes and names the top one or two apps. Files mode groups the file counts of the
 * given processes, names the top file and totals the rest. The note joins the activity sentence to
 * the rule's sentence in curly quotes.
 */
#include "activity/short_trace.h"

#include <fmt/format.h>

#include <utility>

#include "activity/file_activity.h"

namespace {

std::string network_activity(const TraceCounts& counts, const Snapshot* snapshot) {
    std::vector<std::pair<std::string, uint64_t>> apps;
    // Without a snapshot no app can be named, so the list stays empty and the no-traffic sentence
    // is returned.
    if (snapshot) {
        for (const AppGroup& line : snapshot->apps) {
            uint64_t total = 0;
            for (const ProcessInfo& m : line.members) {
                // Members missing from the counts add nothing, and a line whose members moved no
                // bytes is left out, so a zero total never ranks.
                if (const auto io = counts.network.find(m.pid); io != counts.network.end())
                    total += io->second.sent + io->second.received;
            }
            if (total > 0) apps.emplace_back(line.name, total);
        }
    }
    sort_by_amount_then_name(apps);
    if (apps.empty()) return "No app sent or received anything while Varnoke watched.";
    std::string text = fmt::format("Most of it was {}: {} in {} seconds.", apps[0].first, size_text(apps[0].second),
                                   short_trace_seconds);
    if (apps.size() > 1) text += fmt::format(" Then {}: {}.", apps[1].first, size_text(apps[1].second));
    return text;
}

std::string files_activity(const TraceCounts& counts, const std::vector<DriveDevice>& device_map,
                           std::span<const uint32_t> pids) {
    const std::vector<FileActivity> files = group_file_activity(counts.files, pids, device_map);
    if (files.empty()) return "It did not read or write any files while Varnoke watched.";
    const FileActivity& first = files[0];
    // The empty path is the bucket for files whose name the trace never saw, so it is worded as
    // files already open.
    const std::string name = first.path.empty() ? "files it already had open" : first.path;
    // The read is worded only when strictly more was read than written, and a tie words the write.
    // Example: read 10 and written 10 gives the write sentence.
    std::string text = first.written < first.read ? fmt::format("Read {} from {}.", size_text(first.read), name)
                                                  : fmt::format("Wrote {} to {}.", size_text(first.written), name);
    if (files.size() > 1) {
        uint64_t read = 0;
        uint64_t written = 0;
        for (size_t i = 1; i < files.size(); ++i) {
            read += files[i].read;
            written += files[i].written;
        }
        // Example: three grouped files give "2 other files", and two give "1 other file".
        const std::string others = files.size() == 2 ? "1 other file" : fmt::format("{} other files", files.size() - 1);
        if (read > 0 && written > 0) {
            text += fmt::format(" {} read and {} written in {}.", size_text(read), size_text(written), others);
        } else if (read > 0) {
            text += fmt::format(" {} read from {}.", size_text(read), others);
        } else {
            text += fmt::format(" {} written to {}.", size_text(written), others);
        }
    }
    return text;
}

}  // namespace

ShortTraceWords short_trace_words(const TraceCounts& counts, const Snapshot* snapshot,
                                  const std::vector<DriveDevice>& device_map, bool network, std::string_view app_name,
                                  std::span<const uint32_t> pids, std::string_view rule_name) {
    ShortTraceWords words;
    if (network) {
        words.activity = network_activity(counts, snapshot);
        words.text = fmt::format("Watched the network for {} seconds.", short_trace_seconds);
    } else {
        words.activity = files_activity(counts, device_map, pids);
        words.text = fmt::format("Watched the files of {} for {} seconds.", app_name, short_trace_seconds);
    }
    words.note = fmt::format("{} From the rule \u201c{}\u201d", words.activity, rule_name);
    return words;
}
