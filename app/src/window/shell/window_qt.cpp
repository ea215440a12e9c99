#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>

#include "cards/cards.h"
#include "console/start_options.h"
#include "settings/admin_options.h"
#include "settings/data_folder.h"
#include "settings/instance.h"
#include "settings/update_manager.h"
#include "sys/app_identity.h"
#include "sys/elevation.h"
#include "sys/env.h"
#include "sys/files.h"
#include "sys/held_data_folder.h"
#include "sys/instance.h"
#include "sys/process_control.h"
#include "sys/system_stops.h"
#include "sys/trace.h"
#include "window/acting/action_glue.h"
#include "window/shell/memory_trim.h"
#include "window/shell/window_application.h"
#include "window/history/history_glue.h"
#include "window/locked_files/locked_files_glue.h"
#include "window/settings/settings_glue.h"
#include "window/shared/file_dialogs.h"
#include "window/shared/main_window.h"
#include "window/shell/app_life.h"
#include "window/shell/stop_requests.h"
#include "window/shell/tray_icon.h"
#include "window/shell/ui_globals_holder.h"
#include "window/shell/toolkit_inputs.h"
#include "window/shell/window.h"
#include "window/shell/window_setup.h"
#include "window/system_info/system_info_glue.h"

namespace {

// Without a display Linux's toolkit ends the program inside itself: it is told before.
std::string no_display_text(const std::string& found) {
    return "Varnoke shows its window on a display, and none was found (" + found +
           "). Its console modes work without one: --report-file, --nerd-check, --locked-check, --act and the "
           "others.\n";
}

// The exit code of a window launch that another copy of the data folder keeps from starting, and
// of one without a display: as a console mode's refusal.
constexpr int refused_launch_code = 3;

int fatal(const char* what) {
    std::fputs("Varnoke could not start: ", stderr);
    std::fputs(what, stderr);
    std::fputs(".\n", stderr);
    return 1;
}

// The program's own file, when Windows gives it.
std::optional<std::string> program_path_or_none() {
    std::string path = own_program_path();
    if (path.empty()) return std::nullopt;
    return path;
}

}  // namespace

int run_window(int argc, char** argv, const TakenArguments& taken) {
    if (const std::optional<std::string> found = display_missing_reason()) {
        std::fputs(no_display_text(*found).c_str(), stdout);
        return refused_launch_code;
    }
    turn_off_missing_session_bus();
    // Elevated from the user's own rights, the copy takes from its environment only what those
    // rights reach, as from its command line: any program of the user may have started it.
    const AdminKind admin = admin_kind();
    const UserRights rights = windows_user_rights();
    const std::vector<std::string>& args = taken.args;
    const StartOptions options = read_start_options(args);
    DataFolder data = run_data_folder(args);
    if (!data.refusal) data.refusal = data_folder_refusal(admin, data.path, rights);
    if (data.refusal) refuse_data_folder(data.path);
    const std::string& folder = data.path;

    // One running copy per data folder: a later launch hands its request over and ends.
    const CopyStamp stamp = running_copy_stamp();
    InstanceLaunch launch;
    launch.folder = folder;
    launch.stamp = stamp;
    launch.self = {own_process_id(), stamp, own_program_path()};
    launch.started_at_sign_in = options.started_at_sign_in;
    launch.asked_admin = options.asked_admin;
    launch.request = open_request_from_args(args);
    // A launch that another copy keeps from starting says why and ends with refused_launch_code.
    bool refused = false;
    launch.show_older_copy_message = [&refused] {
        refused = true;
        show_information_message(older_copy_message);
    };
    launch.show_running_elsewhere_message = [&refused] {
        refused = true;
        show_information_message(running_elsewhere_message);
    };
    launch.show_unshared_folder_message = [&refused](const std::string& text) {
        refused = true;
        show_information_message(text);
    };
    if (!options.asked_admin && !early_instance_check(launch)) return refused ? refused_launch_code : 0;
    // The data folder is made by the first file written into it.
    const StagedStart staged = put_staged_update_in_place(folder, args, program_path_or_none(), is_elevated());
    if (staged.updater_started) return 0;
    // Every ordinary launch asks for administrator rights; the elevated copy carries on.
    if (asks_for_admin(options) && !is_elevated() && restart_as_admin(user_options(args)) == AdminRestartResult::Started)
        return 0;
    // Held from here to the end, so that no link swapped in sends this copy's writes elsewhere:
    // the claim's lock lies inside the held folder, and its writes (instance.txt, and the old
    // open-request.txt going) come after.
    const DataFolderHold data_hold(data);
    // From the claim on, a stop (SIGTERM, SIGHUP) closes as Quit does: one that comes while the
    // window is still starting waits until its event loop runs.
    const std::optional<int> stop_pipe = catch_stop_signals();
    std::unique_ptr<InstanceClaim> claim = claim_single_instance(launch);
    if (!claim) return refused ? refused_launch_code : 0;

    // Trace sessions left by a copy that died would keep the kernel busy: stop those no copy owns.
    stop_stale_trace_sessions();
    choose_renderer(env_var("VARNOKE_RENDERER"));
    // An installed copy groups its windows on the taskbar under the program's own id.
    if (const std::optional<std::string> program = program_path_or_none(); program && installed_root(*program))
        set_app_user_model_id(app_user_model_id);
    // What names folders or plugins for Qt does not reach a copy with administrator rights.
    const bool elevated = is_elevated();
    if (elevated) remove_toolkit_variables();
    std::vector<char*> toolkit_argv = toolkit_arguments(argc, argv, elevated);
    int toolkit_argc = static_cast<int>(toolkit_argv.size()) - 1;
    keep_plugins_to_own_folders();
    WindowApplication app(toolkit_argc, toolkit_argv.data());
    keep_plugins_to_own_folders();
    WindowApplication::setApplicationName(QStringLiteral("Varnoke"));
    WindowApplication::setQuitOnLastWindowClosed(false);
    // The globals exist before Main.qml loads and outlive the engine that shows them.
    UiGlobalsHolder globals;
    QQmlApplicationEngine engine;
    QQuickWindow* window = start_main_window(engine, globals, options);
    if (!window) return fatal("the window can be created");
    const std::shared_ptr<const CardLibrary> cards = load_card_library();
    if (!cards) return fatal("the built-in card library is valid TOML");

    AppLife life;
    life.data_folder = folder;
    life.own_pid = own_process_id();
    life.claim = std::move(claim);
    // Saves of killed writers leave their siblings behind: those of writers now gone go at start.
    remove_stale_siblings(folder);
    {
        std::lock_guard hold(life.sampler_shared->lock);
        life.sampler_shared->marks = load_seen_marks(join_path(folder, "seen.txt"));
    }
    std::unique_ptr<View> view =
        start_view(globals, args, folder, cards, life.sampler_control, life.own_pid, program_path_or_none());
    if (staged.failure) view->prefs.updates.state = *staged.failure;
    view->quit = quit_event_loop;
    give_tray(*view, life.ui, options);
    view->show_window = [window] {
        window->show();
        if (window->visibility() == QWindow::Minimized) window->showNormal();
        window->raise();
        window->requestActivate();
    };
    view->run_later = [&life](std::function<void(View&)> f, uint32_t ms) {
        QTimer::singleShot(static_cast<int>(ms), [&life, f = std::move(f)] { life.ui.post_to_ui(f); });
    };
    view->file_dialogs = platform_file_dialogs(window);
    view->memory_trim = make_memory_trim();
    life.ui.set_view(std::move(view));
    connect_pages(life.ui, globals);
    std::string refusals = refused_options_sentence(taken.refused);
    const auto say_first = [&refusals](const std::string& sentence) {
        refusals = refusals.empty() ? sentence : sentence + " " + refusals;
    };
    if (data_hold.refused()) say_first(*data_hold.refused());
    if (const std::optional<std::string> unnamed = data_dir_without_folder_sentence(args)) say_first(*unnamed);
    if (!refusals.empty())
        life.ui.with_view([&](View& view) {
            show_notice(ActingAccess(view), Notice{refusals, {}, tone_failed, {}, std::nullopt, true});
        });
    life.ui.with_view([window](View& view) { size_images_by_scale(view, window->devicePixelRatio(), icon_pixels); });
    // Started at sign-in, the window starts hidden and the sampler slow.
    life.sampler_control->fast = !options.started_at_sign_in;

    life.ui.open_posting();
    if (Result<void> watching = start_instance_watcher(life, stamp); !watching)
        std::fputs("could not start the instance watcher\n", stderr);
    if (Result<void> sampling = start_sampler(life, system_sampler_sources(cards, *life.sampler_control)); !sampling)
        std::fprintf(stderr, "could not start the sampler: %s\n", sampling.error().message.c_str());

    // The sampling rate follows the window: slow while minimised or hidden.
    QTimer rate_timer;
    rate_timer.setInterval(500);
    QObject::connect(&rate_timer, &QTimer::timeout, [&life, window] {
        bool hidden = false;
        life.ui.with_view([&](View& view) { hidden = view.window_hidden || !window->isVisible(); });
        if (update_sampling_rate(*life.sampler_control, window->visibility() == QWindow::Minimized, hidden))
            life.sampler_control->wake();
    });
    rate_timer.start();
    // Closing hides the window; it stays in the notification area when the icon is there and
    // the user keeps it running, and the program ends otherwise.
    install_close_filter(life.ui, *window);
    install_file_drop_filter(life.ui, *window);
    show_window_then_tray(life.ui, *window);
    if (options.started_at_sign_in) arm_sign_in_timer(life.ui, *window);

    // A stop of the system (a signal, the end of the session) closes as Quit does.
    auto stops = std::make_unique<StopRequests>(stop_pipe, quit_event_loop, [&life] {
        shut_down(life);
        end_own_process_now(0);
    });

    const int code = app.exec();
    // The session's end no longer reaches the exit path, which runs from here.
    stops.reset();
    rate_timer.stop();
    shut_down(life);
    // The files are saved and the single-instance objects closed: the process ends now, without
    // a sampler tick still in progress or the window's and the engine's teardown (seconds under
    // Wine), so that a quit asked by the setup or the updater ends within about a second.
    if (code == 0) end_own_process_now(0);
    return fatal("the event loop runs");
}
