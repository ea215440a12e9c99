/*
 * Starts and ends a short trace tied to a rule. A disk rule traces file activity of one app line's
 * processes, and a network rule traces network activity for the whole PC. The optional slot holds
 * at most one trace, and starting fails while it is filled, without elevation, or while another
 * trace runs. Finishing empties the slot, takes the counts, stops the session and logs words under
 * the rule's id.
 */
#include "activity/rule_trace.h"

#include <algorithm>

#include "actions/log_wording.h"
#include "activity/short_trace.h"

bool start_rule_short_trace(std::optional<ShortTrace>& slot, const RuleTraceRequest& request,
                            const std::vector<Rule>& rules, const Snapshot& latest, const ShortTraceWhen& when,
                            const TraceStarter& start) {
    if (!when.elevated || slot || when.other_trace_running) return false;
    const auto rule = std::find_if(rules.begin(), rules.end(), [&](const Rule& r) { return r.id == request.rule_id; });
    if (rule == rules.end()) return false;
    const bool network = rule->resource == RuleResource::Network;
    if (!network && rule->resource != RuleResource::Disk) return false;

    const AppGroup* line = nullptr;
    // The last line with the key wins. A network rule goes on without a line and is then named
    // "The PC".
    for (const AppGroup& app : latest.apps)
        if (app.key == request.key) line = &app;
    TraceOptions options;
    std::vector<uint32_t> pids;
    if (network) {
        options.network = true;
    } else {
        if (!line) return false;
        // This program's pid is excluded, and a line with no other process starts no trace.
        for (const ProcessInfo& member : line->members)
            if (member.pid != when.own_pid) pids.push_back(member.pid);
        if (pids.empty()) return false;
        options.files = true;
        options.pids = pids;
    }
    const std::string name = trace_session_name("Varnoke short trace", when.own_pid);
    TraceStart started = start(name, options);
    auto* session = std::get_if<TraceSession>(&started);
    if (!session) return false;

    ShortTrace trace;
    trace.trace_name = name;
    trace.counts = session->shared();
    trace.session = std::move(*session);
    trace.rule_name = rule_sentence(*rule);
    trace.app_name = line ? line->name : "The PC";
    trace.pids = std::move(pids);
    trace.network = network;
    trace.rule_id = rule->id;
    slot = std::move(trace);
    return true;
}

bool finish_rule_short_trace(std::optional<ShortTrace>& slot, ActionLog& log, const Snapshot* latest,
                             const std::vector<DriveDevice>& device_map, uint64_t now) {
    if (!slot) return false;
    ShortTrace trace = std::move(*slot);
    slot.reset();
    // The counts are taken before the session stops. Without shared counts, the words are built
    // from empty counts.
    const TraceCounts counts = trace.counts ? take_trace_counts(*trace.counts) : TraceCounts{};
    if (trace.session) trace.session->stop();
    const ShortTraceWords words =
        short_trace_words(counts, latest, device_map, trace.network, trace.app_name, trace.pids, trace.rule_name);
    log_action_now(log, now, trace.app_name, words.text, words.note, trace.rule_id);
    return true;
}
