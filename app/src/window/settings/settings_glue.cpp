#include "window/settings/settings_glue.h"

#include <QUrl>
#include <QtGlobal>

#include <fmt/format.h>

#include <mutex>
#include <vector>

#include "base/times.h"
#include "base/wording.h"
#include "hardware/driver_library.h"
#include "history/recorder.h"
#include "history/upkeep.h"
#include "settings/about_page.h"
#include "settings/settings_page.h"
#include "settings/update_section.h"
#include "startup/start_with_windows.h"
#include "sys/clock.h"
#include "sys/localtime.h"
#include "sys/shell.h"
#include "sys/threads.h"
#include "window/settings/about_page_data.h"
#include "window/settings/settings_page_data.h"
#include "window/shared/glue_basics.h"
#include "window/shared/history_recording.h"
#include "window/shared/main_window.h"
#include "window/shared/shell_calls.h"
#include "window/shared/ui_global.h"
#include "window/shared/ui_thread.h"

// The "updates" steps' threads: each posts its result to the UI thread until stop().
class UpdateWorkers {
public:
    explicit UpdateWorkers(UiThread& ui) : ui_(&ui) {}
    ~UpdateWorkers() { stop(); }

    bool start(std::function<std::function<void(View&)>()> step) {
        Result<NamedThread> thread = start_named_thread("updates", default_thread_stack, [this, step] {
            std::function<void(View&)> result = step();
            std::lock_guard hold(lock_);
            if (ui_) ui_->post_to_ui(std::move(result));
        });
        if (!thread) return false;
        threads_.push_back(std::move(*thread));
        return true;
    }
    void stop() {
        {
            std::lock_guard hold(lock_);
            ui_ = nullptr;
        }
        for (NamedThread& thread : threads_)
            if (thread.joinable()) thread.join();
        threads_.clear();
    }

private:
    std::mutex lock_;
    UiThread* ui_;
    std::vector<NamedThread> threads_;  // UI thread only
};

namespace {

std::string time_of_day_text() {
    const std::optional<LocalTime> t = unix_to_local_time(unix_seconds_now());
    return t ? fmt::format("{:02}:{:02}", t->hour, t->minute) : std::string();
}

}  // namespace

SettingsState load_settings_state(const std::string& data_folder, const std::vector<std::string>& args,
                                  std::optional<std::string> program_path) {
    SettingsState state;
    state.settings = load_settings(data_folder);
    state.roots = shell_roots(args);
    state.program_path = std::move(program_path);
    const UpdateConfig config = update_config(args);
    const bool installed = config.root.has_value() || (state.program_path && installed_root(*state.program_path));
    state.updates = initial_update_fields(config, installed, state.settings, unix_seconds_now());
    state.restart_args = restart_arguments(args);
    state.open_folder = [](const std::string& folder) { return shell_open(OpenKind::Folder, folder); };
    state.open_link = [](const QUrl& address) {
        return shell_open(OpenKind::WebAddress, address.toEncoded().toStdString());
    };
    return state;
}

void refresh_task_manager_copy(const SettingsState& prefs, bool elevated) {
    if (elevated && prefs.program_path) refresh_taskmgr_copy(prefs.roots, *prefs.program_path, signed_by_release_signer);
}

StagedStart put_staged_update_in_place(const std::string& data_folder, const std::vector<std::string>& args,
                                       const std::optional<std::string>& program_path, bool elevated) {
    const UpdateConfig config = update_config(args);
    if (package_store_writer(elevated, config) != PackageStoreWriter::Self) return {};
    const std::optional<std::string> root = program_path ? installed_root(*program_path) : std::nullopt;
    const auto apply = [&](const UpdateRelease& release) {
        return apply_update(config, release, true, restart_arguments(args));
    };
    return staged_update_at_start(config, load_settings(data_folder), root, installed_version(), signed_by_release_signer,
                                  apply, time_of_day_text());
}

void refresh_settings_page(SettingsAccess view) {
    if (!window_live(view.globals)) return;
    SettingsState& s = view.prefs;
    const std::string path = s.program_path.value_or(std::string());
    SettingsPageInputs in;
    in.nerd_out = view.nerd_out;
    in.start_with_windows = start_with_windows_on(s.roots.autostart_key);
    in.explorer_menu_on = explorer_verb_present(s.roots.explorer_root);
    in.task_manager_replaced = taskmgr_debugger_is_ours(s.roots, path);
    in.elevated = view.elevated;
    in.machine = s.roots.machine;
    in.history_folder_bytes = history_recorder_stats(view.history_recorder).folder_size;
    in.data_folder = view.data_folder;
    in.notification_area = view.notification_area;
    in.windows_shell = s.windows_shell;
    const SettingsPage page = settings_page_model(s.settings, in);
    // A refused change keeps its sentence until the value changes again.
    const std::string& start_note = s.start_refusal.empty() ? page.start_with_windows_note : s.start_refusal;

    SettingsPageData& d = *view.data;
    d.set_settings_note(qtext(page.settings_note));
    d.set_start_with_windows(page.start_with_windows);
    d.set_start_with_windows_switchable(page.start_with_windows_switchable);
    d.set_start_with_windows_note(qtext(start_note));
    d.set_data_text(qtext(s.folder_not_opened.empty() ? page.data_text : page.data_text + " " + s.folder_not_opened));
    d.set_explorer_menu_on(page.explorer_menu_on);
    d.set_explorer_menu_switchable(page.explorer_menu_switchable);
    d.set_explorer_menu_note(qtext(page.explorer_menu_note));
    d.set_history_size_text(qtext(page.history_size_text));
    d.set_keep_history_choice(static_cast<int>(page.keep_history_choice));
    d.set_keep_running(page.keep_running);
    d.set_keep_running_switchable(page.keep_running_switchable);
    d.set_keep_running_note(qtext(page.keep_running_note));
    d.set_nerd_out(page.nerd_out);
    d.set_nerd_at_start(page.nerd_at_start);
    d.set_promo_text(qtext(page.promo_text));
    d.set_task_manager_replaced(page.task_manager_replaced);
    d.set_task_manager_switchable(page.task_manager_switchable);
    d.set_task_manager_note(qtext(page.task_manager_note));

    MainWindow& w = *view.main;
    w.set_autostart_checked(page.start_with_windows);
    w.set_autostart_switchable(page.start_with_windows_switchable);
    w.set_autostart_note(qtext(start_note));
    w.set_keep_running_checked(page.keep_running);
    w.set_keep_running_switchable(page.keep_running_switchable);
    w.set_keep_running_note(qtext(page.keep_running_history_note));
}

void open_release_notes(SettingsAccess view) {
    const UpdateSection m = update_section_model(view.prefs.updates, view.prefs.settings.updates);
    // The address comes from the feed: only a well-formed https address goes to the browser.
    const QUrl url(qtext(m.release_notes_link), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty() || !view.prefs.open_link)
        return;
    const Result<uint32_t> opened = view.prefs.open_link(url);
    view.prefs.notes_not_opened = opened.ok() ? std::string() : did_not_open_text("The release notes", opened.error());
    refresh_update_section(view);
}

void refresh_update_section(SettingsAccess view) {
    if (!window_live(view.globals)) return;
    const UpdateSection m = update_section_model(view.prefs.updates, view.prefs.settings.updates);
    SettingsPageData& d = *view.data;
    d.set_updates_mode(static_cast<int>(m.updates_mode));
    d.set_update_status(qtext(m.update_status));
    d.set_update_look_note(qtext(m.update_look_note));
    d.set_look_now_enabled(m.look_now_enabled);
    d.set_updates_available(m.updates_available);
    d.set_update_prompt_title(qtext(m.update_prompt_title));
    d.set_update_prompt_body(qtext(m.update_prompt_body));
    d.set_update_prompt_kind(static_cast<int>(m.update_prompt_kind));
    d.set_update_notes_heading(qtext(m.update_notes_heading));
    d.set_release_notes_link(qtext(m.release_notes_link));
    const std::string& not_opened = view.prefs.notes_not_opened;
    d.set_release_notes(qtext(not_opened.empty()        ? m.release_notes
                              : m.release_notes.empty() ? not_opened
                                                        : m.release_notes + "\n" + not_opened));
    d.set_update_idle(m.update_idle);
    d.set_update_prompt_shown(m.update_prompt_shown);
    MainWindow& w = *view.main;
    w.set_update_badge(qtext(m.update_badge));
    w.set_update_note(qtext(m.update_note));
}

void fill_about_page(SettingsAccess view) {
    if (!window_live(view.globals)) return;
    const AboutPage page = about_page(view.prefs.settings, "Qt", built_in_notices(), driver_modules_built_in());
    AboutPageData& d = *view.about;
    d.set_version_text(qtext(page.version));
    d.set_maker_text(qtext(page.maker_line));
    const std::string& not_opened = view.prefs.toolkit_not_opened;
    d.set_credit_text(qtext(not_opened.empty() ? page.credits : page.credits + " " + not_opened));
    d.set_promo_text(qtext(page.promo));
    if (d.privacy_notes().rows() != page.privacy_lines) d.privacy_notes().replace(page.privacy_lines);
}

void fill_licence_list(SettingsAccess view, bool shown) {
    if (!window_live(view.globals)) return;
    AboutPageData& d = *view.about;
    if (shown) d.licences().replace(licence_sections(built_in_notices()));
    else d.licences().replace({});
}

void refresh_settings_and_about(SettingsAccess view) {
    refresh_settings_page(view);
    refresh_update_section(view);
    fill_about_page(view);
}

void stop_update_workers(SettingsAccess view) {
    // A change no try could save gets one more, with the whole wait for another copy's lock.
    retry_settings_save(view.prefs.settings, 20);
    apply_staged_update_at_exit(view.prefs.updates, view.prefs.settings, view.prefs.update_env);
    if (view.prefs.workers) view.prefs.workers->stop();
}

namespace {

// The promotion line goes from both pages for good.
void dismiss_promo_everywhere(SettingsAccess view) {
    dismiss_promo(view.prefs.settings);
    refresh_settings_page(view);
    fill_about_page(view);
}

void keep_running_chosen(SettingsAccess view, bool on) {
    view.prefs.settings.keep_running = on;
    save_settings(view.prefs.settings);  // a failure shows on the page, refreshed below
    refresh_settings_page(view);
}

void start_with_windows_chosen(SettingsAccess view, bool on) {
    const StartWithWindows result = set_start_with_windows(view.prefs.program_path, view.prefs.roots.autostart_key, on);
    view.prefs.start_refusal =
        result.note == "Windows would not change that setting. Nothing was changed." ? result.note : std::string();
    refresh_settings_page(view);
    view.shell.refresh(Refresh::HistoryHeader);
}

void keep_history_chosen(SettingsAccess view, int choice) {
    view.prefs.settings.keep_days = keep_days_for_choice(choice < 0 ? 0 : choice);
    save_settings(view.prefs.settings);  // a failure shows on the page, refreshed below
    view.shell.refresh(Refresh::HistoryKeepDays);
    refresh_settings_page(view);
}

void nerd_out_chosen(SettingsAccess view, bool on) { view.shell.set_nerd_out(on); }

UpdateEnv update_env(UiThread& ui, std::shared_ptr<UpdateWorkers> workers, std::vector<std::string> restart_args,
                     bool elevated) {
    UpdateEnv env;
    env.now = unix_seconds_now;
    env.time_text = time_of_day_text;
    std::weak_ptr<UpdateWorkers> weak = workers;
    env.start_look = [weak](LookRequest request) {
        const std::shared_ptr<UpdateWorkers> w = weak.lock();
        return w && w->start([request] {
            const LookResult result = update_look_step(request, UpdateNetwork{});
            return std::function<void(View&)>([result](SettingsAccess view) {
                on_look_result(view.prefs.updates, view.prefs.settings, view.prefs.update_env, result);
                refresh_update_section(view);
            });
        });
    };
    env.start_download = [weak, elevated](DownloadRequest request) {
        const std::shared_ptr<UpdateWorkers> w = weak.lock();
        return w && w->start([request, elevated] {
            const DownloadResult result =
                package_store_writer(elevated, request.config) == PackageStoreWriter::Updater
                    ? update_download_by_updater(request)
                    : update_download_step(request, UpdateNetwork{}, signed_by_release_signer);
            return std::function<void(View&)>([result](SettingsAccess view) {
                on_download_result(view.prefs.updates, view.prefs.settings, view.prefs.update_env, result);
                refresh_update_section(view);
            });
        });
    };
    UiThread* thread = &ui;
    env.apply = [restart_args](const UpdateConfig& config, const UpdateRelease& release, bool restart) {
        return apply_update(config, release, restart, restart_args);
    };
    env.quit = [thread] {
        thread->post_to_ui([](SettingsAccess view) {
            if (view.quit) view.quit();
        });
    };
    env.show_offer = [thread] {
        thread->post_to_ui([](SettingsAccess view) {
            if (window_live(view.globals)) view.main->set_settings_scroll_y(0);
        });
    };
    return env;
}

}  // namespace

void settings_sample_step(SettingsAccess view) {
    const UpdateFields& f = view.prefs.updates;
    const uint64_t generation = f.generation;
    const bool running = f.step_running;
    update_schedule_step(view.prefs.updates, view.prefs.settings, view.prefs.update_env, unix_seconds_now());
    // A setting that could not be saved is tried again with the samples until it is.
    if (view.prefs.settings.unsaved) {
        retry_settings_save_paced(view.prefs.settings, view.prefs.save_pace, view.prefs.monotonic());
        if (!view.prefs.settings.unsaved) refresh_settings_page(view);
    }
    // Another copy on this data folder may have changed a setting.
    if (reread_settings(view.prefs.settings, view.prefs.settings_seen)) refresh_settings_and_about(view);
    // History is pruned with the days kept now, also when a save or a read brought in another
    // copy's choice.
    // The recorder is not waited for: while its thread holds it (writing, or a slow disk), the
    // next sample looks again, so the window never stalls behind history work.
    if (view.history_recorder) {
        bool stale = false;
        {
            std::unique_lock hold(view.history_recorder->lock, std::try_to_lock);
            stale = hold.owns_lock() &&
                    view.history_recorder->recorder.keep_days != clamp_keep_days(view.prefs.settings.keep_days);
        }
        if (stale) view.shell.refresh(Refresh::HistoryKeepDays);
    }
    // A step given up or started changes the badge and the note, whatever page shows.
    if (f.generation != generation || f.step_running != running) refresh_update_section(view);
}

void connect_settings_pages(UiThread& ui, SettingsGlobals globals) {
    UiThread* thread = &ui;
    auto workers = std::make_shared<UpdateWorkers>(ui);
    ui.with_view([&](SettingsAccess view) {
        view.prefs.workers = workers;
        view.prefs.update_env = update_env(ui, workers, view.prefs.restart_args, view.elevated);
    });

    // A callback that finds the View busy is dropped; a redraw then puts back what holds.
    const auto page_redraw = [](SettingsAccess view) {
        refresh_settings_page(view);
        refresh_update_section(view);
    };
    const auto act = [thread, page_redraw](std::function<void(View&)> f) {
        if (!thread->with_view(f)) thread->post_to_ui(page_redraw);
    };

    SettingsPageData& d = globals.data;
    AboutPageData& a = globals.about;
    MainWindow& w = globals.main;
    QObject::connect(&d, &SettingsPageData::start_with_windows_changed, &d,
                     [act](bool on) { act([on](SettingsAccess v) { start_with_windows_chosen(v, on); }); });
    QObject::connect(&w, &MainWindow::autostart_toggled, &w,
                     [act](bool on) { act([on](SettingsAccess v) { start_with_windows_chosen(v, on); }); });
    QObject::connect(&d, &SettingsPageData::keep_running_changed, &d,
                     [act](bool on) { act([on](SettingsAccess v) { keep_running_chosen(v, on); }); });
    QObject::connect(&w, &MainWindow::keep_running_toggled, &w,
                     [act](bool on) { act([on](SettingsAccess v) { keep_running_chosen(v, on); }); });
    QObject::connect(&d, &SettingsPageData::nerd_at_start_changed, &d, [act](bool on) {
        act([on](SettingsAccess v) {
            v.prefs.settings.nerd_at_start = on;
            save_settings(v.prefs.settings);  // a failure shows on the page, refreshed below
            refresh_settings_page(v);
        });
    });
    QObject::connect(&d, &SettingsPageData::nerd_out_changed, &d,
                     [act](bool on) { act([on](SettingsAccess v) { nerd_out_chosen(v, on); }); });
    QObject::connect(&d, &SettingsPageData::keep_history_chosen, &d,
                     [act](int choice) { act([choice](SettingsAccess v) { keep_history_chosen(v, choice); }); });
    QObject::connect(&d, &SettingsPageData::task_manager_toggled, &d, [act] {
        act([](SettingsAccess v) {
            const std::string path = v.prefs.program_path.value_or(std::string());
            set_taskmgr_replacement(v.prefs.roots, !taskmgr_debugger_is_ours(v.prefs.roots, path), path,
                                    signed_by_release_signer);
            refresh_settings_page(v);
        });
    });
    QObject::connect(&d, &SettingsPageData::explorer_menu_toggled, &d, [act] {
        act([](SettingsAccess v) {
            const std::string path = v.prefs.program_path.value_or(std::string());
            set_explorer_verb(v.prefs.roots.explorer_root, !explorer_verb_present(v.prefs.roots.explorer_root), path);
            refresh_settings_page(v);
        });
    });
    QObject::connect(&d, &SettingsPageData::updates_mode_chosen, &d, [act](int mode) {
        act([mode](SettingsAccess v) {
            updates_mode_chosen(v.prefs.updates, v.prefs.settings, v.prefs.update_env, mode);
            refresh_update_section(v);
        });
    });
    QObject::connect(&d, &SettingsPageData::look_now, &d, [act] {
        act([](SettingsAccess v) {
            start_update_check(v.prefs.updates, v.prefs.update_env, true);
            refresh_update_section(v);
        });
    });
    QObject::connect(&d, &SettingsPageData::update_accepted, &d, [act] {
        act([](SettingsAccess v) {
            update_install_chosen(v.prefs.updates, v.prefs.update_env);
            refresh_update_section(v);
        });
    });
    QObject::connect(&d, &SettingsPageData::update_later, &d, [act] {
        act([](SettingsAccess v) {
            update_later_chosen(v.prefs.updates);
            refresh_update_section(v);
        });
    });
    QObject::connect(&d, &SettingsPageData::update_skipped, &d, [act] {
        act([](SettingsAccess v) {
            update_skip_chosen(v.prefs.updates, v.prefs.settings, v.prefs.update_env);
            refresh_update_section(v);
        });
    });
    QObject::connect(&d, &SettingsPageData::release_notes_opened, &d, [act] { act(open_release_notes); });
    QObject::connect(&d, &SettingsPageData::open_folder_clicked, &d, [act] {
        act([](SettingsAccess v) {
            if (v.data_folder.empty() || !v.prefs.open_folder) return;
            const Result<uint32_t> opened = v.prefs.open_folder(v.data_folder);
            v.prefs.folder_not_opened = opened.ok() ? std::string() : did_not_open_text("The folder", opened.error());
            refresh_settings_page(v);
        });
    });
    QObject::connect(&d, &SettingsPageData::dismiss_promo, &d, [act] { act(dismiss_promo_everywhere); });
    QObject::connect(&a, &AboutPageData::dismiss_promo, &a, [act] { act(dismiss_promo_everywhere); });
    QObject::connect(&a, &AboutPageData::toolkit_home_opened, &a, [act] {
        act([](SettingsAccess v) {
            if (!v.prefs.open_link) return;
            const Result<uint32_t> opened = v.prefs.open_link(QUrl(QStringLiteral("https://www.qt.io/")));
            v.prefs.toolkit_not_opened = opened.ok() ? std::string() : did_not_open_text("Qt's home page", opened.error());
            fill_about_page(v);
        });
    });
    QObject::connect(&a, &AboutPageData::show_licences, &a, [thread](bool shown) {
        if (thread->with_view([shown](SettingsAccess v) { fill_licence_list(v, shown); })) return;
        // Dropped: the flag goes back to what the list shows.
        thread->post_to_ui([](SettingsAccess v) {
            if (!window_live(v.globals)) return;
            AboutPageData& about = *v.about;
            about.set_licences_shown(!about.licences().rows().empty());
        });
    });
}
