/*
 * Builds and prints the --dump listing. run_dump takes two timed snapshots a second apart, the
 * first reading every program once, and passes the second to dump_text. dump_text writes a header
 * and the whole-PC and network lines. It then writes each app line, with a heading whenever the
 * app kind changes. For each app, append_line adds a hang explanation and wait chain when its lead
 * process has one, an optional signature line, and member rows for apps of two or more processes.
 * All outside text goes through printable and cut_name so the columns stay aligned.
 */
#include "console/dump.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <unordered_set>

#include "base/numbers.h"
#include "base/sizes.h"
#include "base/text.h"
#include "base/wide.h"
#include "cards/file_check.h"
#include "console/arguments.h"
#include "console/console_output.h"
#include "processes/hang.h"
#include "sys/clock.h"
#include "sys/elevation.h"

namespace {

// Left-aligned in `width` characters (not bytes: names are UTF-8).
std::string pad_right(std::string text, size_t width) {
    // A text already `width` characters or longer comes back unchanged; cutting is cut_name's job.
    const size_t count = char_count(text);
    if (count < width) text.append(width - count, ' ');
    return text;
}

const char* kind_name(AppKind kind) {
    switch (kind) {
        case AppKind::Apps: return "Apps";
        case AppKind::Background: return "Background";
        case AppKind::Windows: return "Windows";
    }
    // Reached only for a value outside the listed cases, giving an empty heading.
    return "";
}

const char* priority_word(PriorityClass priority) {
    switch (priority) {
        case PriorityClass::Idle: return "low";
        case PriorityClass::BelowNormal: return "lower than normal";
        case PriorityClass::Normal: return "normal";
        case PriorityClass::AboveNormal: return "higher than normal";
        case PriorityClass::High: return "high";
        case PriorityClass::Realtime: return "real time";
    }
    return "";
}

// The card's name for a program line, else the line's display name.
const std::string& line_name(const AppGroup& line, const CardLibrary& cards) {
    if (line.facts) {
        if (const Card* card = find_card(cards, line.facts->name)) return card->name;
    }
    return line.name;
}

// The files whose signatures this listing has printed, by their lower-cased paths.
struct SignatureLines {
    // Held by reference, so the checker given to dump_text must outlive the listing.
    const FileChecker& check_file;
    std::unordered_set<std::string> checked;
};

void append_line(std::string& out, const Snapshot& snapshot, const AppGroup& line, const CardLibrary& cards,
                 const HangContext& hang, SignatureLines& signatures) {
    // An app counts as paused only when it has members and every one is suspended, so an empty
    // line is never marked.
    const bool paused = !line.members.empty() && std::all_of(line.members.begin(), line.members.end(),
                                                             [](const ProcessInfo& m) { return m.suspended; });
    // Names over 44 characters become 43 plus the ellipsis, exactly filling the 44-character
    // column.
    out += pad_right(cut_name(printable(line_name(line, cards)), 44, 43), 44);
    out += fmt::format(" x{:<3} {:>6} {:>9} {:>10} {:>6}  {}{}\n", line.members.size(), percent_text(line.cpu_share),
                       memory_text(shown_memory(line)), format_mb(line.io_bytes_per_sec),
                       line.gpu_share ? percent_text(*line.gpu_share) : "-", printable(line.description),
                       paused ? " (paused)" : "");

    for (const ProcessInfo& m : line.members) {
        // Only the lead process's wait chain is explained, so a hung helper process of the app
        // adds no lines.
        if (m.pid != line.lead_pid || !m.wait_chain) continue;
        out += fmt::format("    {}\n", printable(hang_explanation(snapshot.apps, line.key, *m.wait_chain,
                                                                    hang.elevated, hang.now)));
        out += fmt::format("    wait chain: {}{}\n", wait_chain_text(*m.wait_chain),
                           m.wait_chain->is_cycle ? " (a cycle)" : "");
    }

    if (signatures.check_file && line.image_path && !line.image_path->empty() &&
        signatures.checked.insert(file_check_key(*line.image_path)).second) {
        const TimedCheck timed = signatures.check_file(*line.image_path);
        out += fmt::format("    signature: {} ({:.0f} ms) {}\n", printable(signature_sentence(timed.check)), timed.ms,
                           printable(*line.image_path));
    }

    // One-process apps get no member rows, since the app line already shows that process.
    if (line.members.size() < 2) return;
    for (const ProcessInfo& m : line.members) {
        // A name over 39 characters becomes 39 plus the ellipsis, 40 in all, so the 40-wide column
        // is exactly filled.
        out += "    " + pad_right(cut_name(printable(m.name), 39, 39), 40);
        out += fmt::format(" {:>10} {:>9} {:>10}  [{} {}{}] {}\n", percent_text(m.cpu_share),
                           memory_text(shown_memory(m)), format_mb(m.io_bytes_per_sec),
                           printable(m.facts ? m.facts->name : std::string()), m.pid,
                           member_state_text(m.suspended, m.priority_class), printable(m.detail));
    }
}

}  // namespace

std::string printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t pos = 0; pos < text.size();) {
        const char32_t cp = next_code_point(text, pos);  // an invalid sequence gives U+FFFD
        // C0 controls (below U+0020), DEL and the C1 range up to U+009F become blanks. Every other
        // code point, U+FFFD included, is re-encoded as UTF-8.
        append_utf8(out, cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) ? U' ' : cp);
    }
    return out;
}

std::string cut_name(std::string_view name, size_t longest, size_t kept) {
    // The limit is inclusive: a name of exactly `longest` characters is returned whole.
    if (char_count(name) <= longest) return std::string(name);
    return truncate_chars(name, kept) + "…";
}

std::string gpu_text(const Snapshot& snapshot) {
    if (!snapshot.gpu_valid) return "not reported";
    const std::string load = percent_text(snapshot.gpu_load);
    // The hidden count is appended only when it is above zero.
    if (snapshot.gpu_refused == 0) return load;
    return fmt::format("{} ({} processes hidden by Windows)", load, snapshot.gpu_refused);
}

std::string member_state_text(bool paused, PriorityClass priority) {
    // Normal priority is left out; any other priority follows, after " paused," when paused.
    if (priority == PriorityClass::Normal) return paused ? " paused" : "";
    return fmt::format("{} priority {}", paused ? " paused," : "", priority_word(priority));
}

std::string dump_text(const Snapshot& snapshot, const CardLibrary& cards, double first_ms, double second_ms,
                      const HangContext& hang, const FileChecker& check_file) {
    SignatureLines signatures{check_file, {}};
    std::string out = "Varnoke by Quembyware: dump\n";
    out += fmt::format("first sample {:.1f} ms (reads every program once), second sample {:.1f} ms, {} cards\n",
                       first_ms, second_ms, cards.cards.size());
    out +=
        fmt::format("whole PC: processor {}, memory {} of {}, disk {}, GPU {}, {} processes, {} logical processors\n",
                    percent_text(snapshot.cpu_busy), format_bytes(snapshot.mem_used), format_bytes(snapshot.mem_total),
                    format_mb(snapshot.io_per_sec), gpu_text(snapshot), snapshot.process_count, snapshot.cpu_count);
    out += fmt::format("network: {}\n", snapshot.net_valid
                                            ? fmt::format("{} down, {} up", format_kb_mb(snapshot.net_recv_per_sec),
                                                          format_kb_mb(snapshot.net_sent_per_sec))
                                            : "not measured");
    for (size_t i = 0; i < snapshot.apps.size(); ++i) {
        const AppGroup& line = snapshot.apps[i];
        // A heading starts at the first line and at each change of kind, so kinds that alternate
        // in snapshot.apps get repeated headings.
        if (i == 0 || line.kind != snapshot.apps[i - 1].kind) out += fmt::format("\n== {} ==\n", kind_name(line.kind));
        append_line(out, snapshot, line, cards, hang, signatures);
    }
    return out;
}

int run_dump(const std::vector<std::string>& args) {
    // --alert-test is run by --dump in its place.
    if (!only_known_arguments(args, {"--dump", "--check", "--alert-test"})) return refuse_with_usage("--dump [--check]");
    const std::shared_ptr<const CardLibrary> cards = load_card_library();
    Collector collector = collector_new(cards);

    // Times take_snapshot with the monotonic clock and gives the snapshot with its milliseconds.
    const auto timed_pass = [&] {
        const double start = monotonic_seconds();
        Snapshot snapshot = take_snapshot(collector);
        return std::pair(std::move(snapshot), (monotonic_seconds() - start) * 1000);
    };
    const double first_ms = timed_pass().second;  // reads every program's facts once
    // The one-second pause sets the gap between the two samples; only the second snapshot is
    // printed.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const auto [snapshot, second_ms] = timed_pass();

    // Left empty without --check, and append_line tests it before checking any file.
    FileChecker check_file;
    if (has_flag(args, "--check")) {
        check_file = [](const std::string& path) {
            const double start = monotonic_seconds();
            SignatureCheck check = file_facts(path);
            return TimedCheck{std::move(check), (monotonic_seconds() - start) * 1000};
        };
    }
    // Elevation and the current file time go into HangContext for the hang explanations.
    const std::string text = dump_text(snapshot, *cards, first_ms, second_ms, {is_elevated(), file_time_now()}, check_file);
    print_out(text);
    return 0;
}
