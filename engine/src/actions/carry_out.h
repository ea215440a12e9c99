#pragma once
// Carrying out what the detail panel's buttons ask: the pending action confirmed where it must
// be, then run as an action, an undo or a safe stop. This header brings the whole of acting:
// the records (action_records), performing and logging an action (act_and_log), undo and the
// actions that outlive the moment (pauses).

#include <cstdint>

#include "actions/act_and_log.h"
#include "actions/action_records.h"
#include "actions/pauses.h"
#include "actions/undo.h"

// A button of the detail panel: 100 go ahead, 101 go ahead once armed, 200 + minutes for a pause,
// 300 + cores for a limit; anything else cancels. The caller redraws and re-arms the pause timer.
void action_check(ActionContext& context, ActionState& state, uint32_t code);
