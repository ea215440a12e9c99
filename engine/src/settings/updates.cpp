#include "settings/updates.h"

#include "sys/env.h"
#include "sys/files.h"
#include "sys/process_control.h"
#include "sys/process_facts.h"

namespace {

constexpr uint64_t look_deadline = 300;
constexpr uint64_t download_deadline = 3'600;
constexpr uint64_t look_interval = 43'200;

bool holds_offer(const UpdateState& s) {
    return s.kind == UpdateStateKind::Offered || s.kind == UpdateStateKind::Staged;
}

bool downloading(const UpdateState& s) {
    return s.kind == UpdateStateKind::DownloadingQuietly || s.kind == UpdateStateKind::DownloadingToRestart;
}

UpdateState with_release(UpdateStateKind kind, std::string version, std::string notes) {
    UpdateState s;
    s.kind = kind;
    s.version = std::move(version);
    s.notes = std::move(notes);
    return s;
}

UpdateState failed(UpdateStep step, std::string version, std::string time, UpdateError error) {
    UpdateState s;
    s.kind = UpdateStateKind::Failed;
    s.step = step;
    s.version = std::move(version);
    s.time = std::move(time);
    s.error = std::move(error);
    return s;
}

uint64_t first_look_delay(const UpdateConfig& config) { return config.feed == release_feed() ? 120 : 3; }

}  // namespace

UpdateFields initial_update_fields(UpdateConfig config, bool installed, const Settings& settings, uint64_t now) {
    UpdateFields f;
    f.state.kind = installed ? UpdateStateKind::Idle : UpdateStateKind::Unavailable;
    f.auto_look_armed = installed && looks_for_updates_at_start(settings);
    f.next_look_at = now + first_look_delay(config);
    f.config = std::move(config);
    return f;
}

void start_update_check(UpdateFields& f, const UpdateEnv& env, bool manual) {
    if (f.state.kind == UpdateStateKind::Unavailable || f.step_running) return;
    const uint64_t now = env.now();
    ++f.generation;
    f.step_running = true;
    f.step_started = now;
    f.step_deadline = look_deadline;
    f.auto_look_armed = true;
    f.next_look_at = now + look_interval;
    if (!holds_offer(f.state)) {
        f.state = UpdateState{};
        f.state.kind = UpdateStateKind::Looking;
    }
    if (!env.start_look(LookRequest{f.config, f.generation, manual})) {
        f.step_running = false;
        f.state = failed(UpdateStep::Look, {}, env.time_text(),
                         UpdateError{UpdateErrorKind::Other, "Windows would not start the look"});
    }
}

void start_update_download(UpdateFields& f, const UpdateEnv& env) {
    if (!f.found_release) {
        f.state = UpdateState{};
        return;
    }
    ++f.generation;
    f.step_running = true;
    f.step_started = env.now();
    f.step_deadline = download_deadline;
    if (!env.start_download(DownloadRequest{f.config, *f.found_release, f.generation})) f.step_running = false;
}

void install_update_and_restart(UpdateFields& f, const UpdateEnv& env) {
    if (!f.found_release) return;
    if (const auto error = env.apply(f.config, *f.found_release, true)) {
        f.state = failed(UpdateStep::PutInPlace, f.found_release->version, env.time_text(), *error);
        return;
    }
    f.put_in_place = true;
    env.quit();
}

void update_schedule_step(UpdateFields& f, const Settings& settings, const UpdateEnv& env, uint64_t now) {
    if (f.step_running) {
        const uint64_t elapsed = now >= f.step_started ? now - f.step_started : 0;
        if (elapsed > f.step_deadline) {
            const bool download = downloading(f.state);
            ++f.generation;
            f.step_running = false;
            f.state = failed(download ? UpdateStep::Download : UpdateStep::Look, download ? f.state.version : "",
                             env.time_text(), UpdateError{UpdateErrorKind::NoAnswer, {}});
            f.auto_look_armed = true;
            f.next_look_at = now + look_interval;
        }
    }
    if (f.state.kind != UpdateStateKind::Unavailable && settings.updates != UpdatesMode::Never && !f.step_running &&
        f.auto_look_armed && now >= f.next_look_at)
        start_update_check(f, env, false);
}

void on_look_result(UpdateFields& f, const Settings& settings, const UpdateEnv& env, const LookResult& result) {
    if (result.generation != f.generation) return;
    f.step_running = false;
    const std::string time = env.time_text();
    if (result.error) {
        if (result.error->kind == UpdateErrorKind::NotInstalled) {
            f.state = UpdateState{};
            f.state.kind = UpdateStateKind::Unavailable;
            f.auto_look_armed = false;
        } else if (!holds_offer(f.state)) {
            f.state = failed(UpdateStep::Look, {}, time, *result.error);
        }
        return;
    }
    f.installed_version = result.installed_version;

    enum class Outcome { UpToDate, Download, Offer, Skip } outcome = Outcome::UpToDate;
    if (result.release && compare_versions(result.release->version, f.installed_version) > 0) {
        if (settings.updates == UpdatesMode::Auto)
            outcome = Outcome::Download;
        else if (!result.manual && !settings.skip_version.empty() &&
                 compare_versions(result.release->version, settings.skip_version) == 0)
            outcome = Outcome::Skip;
        else
            outcome = Outcome::Offer;
    }
    if (result.release) f.found_release = result.release;

    if (f.state.kind == UpdateStateKind::DownloadingToRestart) {
        start_update_download(f, env);
        return;
    }
    const UpdateRelease* release = result.release ? &*result.release : nullptr;
    switch (outcome) {
        case Outcome::UpToDate:
            f.state = UpdateState{};
            f.state.kind = UpdateStateKind::UpToDate;
            f.state.time = time;
            break;
        case Outcome::Skip:
            f.state = with_release(UpdateStateKind::Skipped, release->version, release->notes);
            f.state.time = time;
            break;
        case Outcome::Offer:
            f.state = with_release(UpdateStateKind::Offered, release->version, release->notes);
            if (result.manual && env.show_offer) env.show_offer();
            break;
        case Outcome::Download: {
            const UpdateState quiet = with_release(UpdateStateKind::DownloadingQuietly, release->version, release->notes);
            if (f.state == quiet) break;  // that download runs
            f.state = quiet;
            start_update_download(f, env);
            break;
        }
    }
}

void on_download_result(UpdateFields& f, const Settings& settings, const UpdateEnv& env,
                        const DownloadResult& result) {
    if (result.generation != f.generation) return;
    f.step_running = false;
    const std::string time = env.time_text();
    if (!downloading(f.state)) return;
    if (result.error) {
        f.state = failed(UpdateStep::Download, f.state.version, time, *result.error);
        return;
    }
    if (f.state.kind == UpdateStateKind::DownloadingToRestart) {
        install_update_and_restart(f, env);
        return;
    }
    f.state.kind = settings.updates == UpdatesMode::Auto ? UpdateStateKind::Staged : UpdateStateKind::Offered;
}

void update_install_chosen(UpdateFields& f, const UpdateEnv& env) {
    if (f.state.kind == UpdateStateKind::Offered) {
        f.state.kind = UpdateStateKind::DownloadingToRestart;
        if (!f.step_running) start_update_download(f, env);
    } else if (f.state.kind == UpdateStateKind::Staged) {
        install_update_and_restart(f, env);
    }
}

void update_later_chosen(UpdateFields& f) {
    if (f.state.kind == UpdateStateKind::Offered) f.state.kind = UpdateStateKind::Deferred;
}

void update_skip_chosen(UpdateFields& f, Settings& settings, const UpdateEnv& env) {
    if (f.state.kind != UpdateStateKind::Offered) return;
    settings.skip_version = parse_version_text(f.state.version);
    save_settings(settings);  // a failure stays in settings, for the Settings page to say
    f.state.kind = UpdateStateKind::Skipped;
    f.state.time = env.time_text();
}

bool updates_mode_chosen(UpdateFields& f, Settings& settings, const UpdateEnv& env, int64_t choice) {
    const UpdatesMode mode = choice == 0 ? UpdatesMode::Auto : choice == 2 ? UpdatesMode::Never : UpdatesMode::Tell;
    if (mode == settings.updates) return false;
    const UpdatesMode old = settings.updates;
    settings.updates = mode;
    save_settings(settings);  // a failure stays in settings, for the Settings page to say
    if (mode != UpdatesMode::Never && f.state.kind != UpdateStateKind::Unavailable && !f.auto_look_armed) {
        f.auto_look_armed = true;
        f.next_look_at = env.now() + first_look_delay(f.config);
    }
    if (old == UpdatesMode::Auto && f.state.kind == UpdateStateKind::Staged) {
        f.state.kind = UpdateStateKind::Offered;
    } else if (mode == UpdatesMode::Auto &&
               (f.state.kind == UpdateStateKind::Offered || f.state.kind == UpdateStateKind::Deferred)) {
        f.state.kind = UpdateStateKind::DownloadingQuietly;
        if (!f.step_running) start_update_download(f, env);
    }
    return true;
}

void apply_staged_update_at_exit(UpdateFields& f, const Settings& settings, const UpdateEnv& env) {
    if (f.put_in_place || settings.updates != UpdatesMode::Auto || f.state.kind != UpdateStateKind::Staged ||
        !f.found_release)
        return;
    if (!env.apply(f.config, *f.found_release, false)) f.put_in_place = true;
}

StagedStart staged_update_at_start(const UpdateConfig& config, const Settings& settings,
                                   const std::optional<std::string>& root, std::string_view installed,
                                   const PackageSignatureCheck& signed_ok, const ApplyStaged& apply,
                                   const std::string& time) {
    StagedStart start;
    // Downloads of killed writers leave their siblings behind: those of writers now gone go.
    if (root && !config.root) remove_stale_siblings(package_store(*root));
    if (settings.updates != UpdatesMode::Auto || config.root || !root) return start;
    const std::string store = package_store(*root);
    const std::string record_path = staged_record_path(store);
    if (path_kind(record_path) == PathKind::Missing) return start;
    const std::optional<StagedRecord> record = read_staged_record(store);
    if (!record) {
        (void)remove_file(record_path);
        return start;
    }
    const UpdateRelease& release = record->release;
    const std::string package = join_path(store, release.package);
    const auto drop = [&] {
        (void)remove_file(package);
        (void)remove_file(record_path);
    };
    if (!record->failure.empty()) {
        drop();
        start.failure = failed(UpdateStep::PutInPlace, release.version, time, classify_update_error(record->failure));
        return start;
    }
    if (compare_versions(release.version, installed) <= 0) {
        drop();
        return start;
    }
    if (path_kind(package) != PathKind::File) {
        (void)remove_file(record_path);
        return start;
    }
    if (Result<void> checked = check_package(package, release, signed_ok); !checked) {
        drop();
        start.failure = failed(UpdateStep::PutInPlace, release.version, time, classify_update_error(checked.error().message));
        return start;
    }
    if (const std::optional<UpdateError> error = apply(release)) {
        start.failure = failed(UpdateStep::PutInPlace, release.version, time, *error);
        return start;
    }
    start.updater_started = true;
    return start;
}

LookResult update_look_step(const LookRequest& request, const UpdateNetwork& network) {
    LookResult result;
    result.generation = request.generation;
    result.manual = request.manual;
    const Result<std::string> feed = read_feed(request.config, network);
    const Result<std::vector<UpdateRelease>> releases =
        feed ? parse_update_feed(*feed) : Result<std::vector<UpdateRelease>>(feed.error());
    if (!releases) {
        result.error = classify_update_error(releases.error().message);
        return result;
    }
    result.installed_version = std::string(installed_version());
    result.release = newest_release(*releases, result.installed_version);
    return result;
}

DownloadResult update_download_step(const DownloadRequest& request, const UpdateNetwork& network,
                                    const PackageSignatureCheck& signed_ok) {
    DownloadResult result;
    result.generation = request.generation;
    const std::optional<std::string> root =
        request.config.root ? request.config.root : installed_root(program_file_path());
    if (!root) {
        result.error = UpdateError{UpdateErrorKind::NotInstalled, {}};
        return result;
    }
    const Result<std::string> path = download_package(request.config, network, *root, request.release, signed_ok);
    if (!path) result.error = classify_update_error(path.error().message);
    return result;
}

PackageStoreWriter package_store_writer(bool elevated, const UpdateConfig& config) {
    return elevated && !config.root ? PackageStoreWriter::Updater : PackageStoreWriter::Self;
}

DownloadResult update_download_by_updater(const DownloadRequest& request) {
    DownloadResult result;
    result.generation = request.generation;
    const std::optional<std::string> root = installed_root(program_file_path());
    if (!root) {
        result.error = UpdateError{UpdateErrorKind::NotInstalled, {}};
        return result;
    }
    const std::string updater = join_path(*root, "varnoke-updater.exe");
    std::vector<std::string> command = {updater};
    for (std::string& argument : download_command(DownloadArguments{UpdateConfig{request.config.feed, {}}, request.release}))
        command.push_back(std::move(argument));
    const Result<uint32_t> code = run_helper_as_user(updater, quote_command_line(command), *root, static_cast<uint32_t>(download_deadline * 1000));
    result.error = code ? download_error_of_exit_code(*code) : classify_update_error(code.error().message);
    return result;
}
