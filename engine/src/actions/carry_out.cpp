// The detail panel's buttons carried out (see carry_out.h).
#include "actions/carry_out.h"

#include <algorithm>
#include <string>

#include "actions/action_checks.h"

void action_check(ActionContext& context, ActionState& state, uint32_t code) {
    if (!state.pending) return;
    // A copy, because state.pending is reset before the switch below still reads its kind, key and
    // pid.
    PendingAction pending = *state.pending;

    int32_t choice = 0;
    bool confirmed = false;
    if (code == 100) {
        choice = 0;
    } else if (code == 101 && pending.armed) {
        choice = pending.choice;
        confirmed = true;
    } else if (code >= 200 && code <= 299) {
        // Code 215 gives choice 15 and code 304 gives choice 4; the branch chosen does not record
        // which range the code came from.
        choice = static_cast<int32_t>(code - 200);
    } else if (code >= 300 && code <= 1299) {
        choice = static_cast<int32_t>(code - 300);
    } else {
        state.pending.reset();
        return;
    }

    const AppGroup* line = nullptr;
    const ProcessInfo* member = nullptr;
    // A target that can no longer be found drops the pending action without setting state.last.
    if (!context.snapshot || !find_target(*context.snapshot, pending.key, pending.pid, line, member)) {
        state.pending.reset();
        return;
    }
    const EndVerdict verdict = context.verdict ? context.verdict(*line, member) : EndVerdict::Unknown;
    const ActionFacts facts = action_facts(*line, member, *context.snapshot, context.log, context.own_pid, verdict);

    // A refusal is checked before confirmation, so a refused action is never armed; the refusal
    // text goes into state.last.
    if (const std::optional<std::string> refused = refusal(pending.kind, facts)) {
        state.pending.reset();
        state.last = LastOutcome{pending.key, pending.pid, *refused, true};
        return;
    }
    // The first press only arms and stores its choice, and pending stays set; the later 101 press
    // then runs with that stored choice.
    if (needs_confirmation(pending.kind, facts) && !confirmed) {
        state.pending->armed = true;
        state.pending->choice = choice;
        return;
    }
    state.pending.reset();

    switch (pending.kind) {
        case ActionKind::End:
        case ActionKind::EndTree:
        case ActionKind::LowerPriority:
            run_action_now(context, state, pending.key, pending.pid, pending.kind, 0);
            break;
        case ActionKind::Pause:
            run_action_now(context, state, pending.key, pending.pid, pending.kind, static_cast<uint32_t>(choice));
            break;
        case ActionKind::LimitCores:
            run_action_now(context, state, pending.key, pending.pid, pending.kind,
                           static_cast<uint32_t>(std::max(choice, 1)));
            break;
        case ActionKind::Resume:
        case ActionKind::RestoreCores:
        case ActionKind::RestorePriority:
            undo_from_ui(context, state, pending.key, pending.pid, pending.kind);
            break;
        case ActionKind::SafeStop:
            request_close(context, state, pending.key, pending.pid);
            break;
        case ActionKind::StartAgain:
            break;  // refused above
    }
}
