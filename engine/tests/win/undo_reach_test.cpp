// An elevated copy's undo of what another run logged, through the real process operations and
// the rights Windows reads: Wine runs everything elevated with no desktop shell, so the user's
// own rights read short of the paused program there, as the console's undo of its own pause
// meets them.
#include <gtest/gtest.h>

#include "actions/act_and_log.h"
#include "actions/undo.h"
#include "child_process.h"
#include "scratch_folder.h"
#include "sys/elevation.h"
#include "sys/system.h"
#include "sys/token_rights.h"

TEST(UndoReach, AnotherRunsPauseBeyondTheUsersRightsIsHeldBackInVarnokesWords) {
    if (!is_elevated()) GTEST_SKIP() << "only an elevated copy holds back another run's entry";
    const ScratchFolder folder;
    RunningChild child(spinner_path(), {spinner_path(), "60"});
    ASSERT_NE(child.pid(), 0u);
    const ProcessId id = started_identity(child.pid());
    if (reach_of(id).verdict == UserReach::Reached) GTEST_SKIP() << "the user's own rights reach the spinner here";

    ActionLog log;
    log.path = folder.file("actions.log");
    const auto context_of = [](ActionLog& of) {
        ActionContext context{of};
        context.own_pid = current_process_id();
        context.elevated = true;
        context.ops = system_action_ops();
        return context;
    };
    ActionContext first = context_of(log);
    const ActionSummary paused = act_and_log(first, ActionKind::Pause, 0, "Spinner", "spinner.exe", {id},
                                             std::nullopt, std::nullopt);
    ASSERT_FALSE(paused.failed) << paused.note;

    // Another run reads the log the first one wrote.
    ActionLog read = load_action_log(*log.path);
    ActionContext again = context_of(read);
    const std::optional<ActionSummary> undone = undo_entry(again, paused.id, std::nullopt, false);
    ASSERT_TRUE(undone);
    EXPECT_TRUE(undone->failed);
    EXPECT_TRUE(undone->note.starts_with("Varnoke held back: another run of Varnoke logged this, and any of your "
                                         "programs can write to the log, so with administrator rights Varnoke "
                                         "undoes it only where your own rights reach. "))
        << undone->note;
    EXPECT_EQ(undone->note.find("refused"), std::string::npos) << undone->note;
}
