#include "settings/installer.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "base/unicode.h"
#include "settings/instance.h"
#include "settings/update_manager.h"
#include "settings/versions.h"
#include "sys/app_identity.h"
#include "sys/drive_file.h"
#include "sys/env.h"
#include "sys/error_text.h"
#include "sys/file_version.h"
#include "sys/files.h"
#include "sys/folder_list.h"
#include "sys/folders.h"
#include "sys/held_data_folder.h"
#include "sys/held_file.h"
#include "sys/process_control.h"
#include "sys/process_facts.h"
#include "sys/registry.h"
#include "sys/shortcut.h"
#include "sys/system.h"

namespace {

// How long a hook may take before the setup or the uninstaller goes on without it, and how long
// a running copy has to quit before it is ended.
constexpr uint32_t hook_bound_ms = 60'000;
constexpr uint32_t close_bound_ms = 10'000;

// A second setup waits for the first this long (the first may wait for the running copy and
// for two hooks).
constexpr int setup_turn_attempts = 6000;
constexpr auto setup_turn_wait = std::chrono::milliseconds(100);

bool inside_folder(std::string_view path, std::string_view folder) {
    return path.size() > folder.size() + 1 && ascii_iequals(path.substr(0, folder.size()), folder) &&
           path_separators().find(path[folder.size()]) != std::string_view::npos;
}

// Runs the program with one hook option as `how` allows and waits for it, at most hook_bound_ms.
void run_hook(const std::string& program, std::string_view hook, SetupStart how) {
    if (how == SetupStart::NotRun) return;
    const Result<uint32_t> started = start_hidden_process(program, quote_command_line({program, std::string(hook)}),
                                                          parent_folder(program), how == SetupStart::AsUser);
    if (started) (void)wait_for_process_end(*started, hook_bound_ms);
}

// Starts the installed program as `how` allows; its pid, or an error when it may not start.
Result<uint32_t> start_installed(const std::string& program, SetupStart how) {
    if (how == SetupStart::NotRun)
        return Error{"Varnoke was installed but not started: this setup runs with administrator rights, there is "
                     "no desktop to start it under with your own rights, and its program file is not the one the "
                     "setup wrote."};
    return start_process(program, quote_command_line({program}), parent_folder(program), how == SetupStart::AsUser);
}

// The program file held so that nobody changes it, once it passed `check` while held; none when
// it cannot be held or did not pass.
std::optional<HeldFile> hold_checked(const std::string& path, const std::function<bool(HeldFile&)>& check) {
    Result<HeldFile> held = HeldFile::hold_for_reading(path);
    if (!held || !check(*held)) return std::nullopt;
    return std::move(*held);
}

// The file holds these bytes, as the setup has just written them.
bool holds_bytes(HeldFile& file, std::string_view bytes) {
    const Result<std::string> read = file.read_all(bytes.size());
    return read && *read == bytes;
}

uint64_t file_size(const std::string& path) {
    const Result<FileStamp> stamp = file_stamp(path);
    return stamp ? stamp->size : 0;
}

// The program, then the updater, as the updater puts a new version in place: the program file
// is moved aside first (Windows lets a running program's file be renamed, not replaced), and
// comes back when either write fails, so that the old version stays whole.
Result<void> put_programs_in_place(const std::string& program, std::string_view program_bytes,
                                   const std::string& updater, std::string_view updater_bytes) {
    const std::string old = program + ".old";
    (void)remove_file(old);
    const bool had_program = static_cast<bool>(file_stamp(program));
    if (had_program) {
        if (Result<void> aside = rename_over(program, old); !aside)
            return Error{fmt::format("Could not move {} aside.", program), aside.error().code};
    }
    Result<void> written = write_file_atomically(program, program_bytes);
    if (written) written = write_file_atomically(updater, updater_bytes);
    if (!written) {
        if (had_program) (void)rename_over(old, program);
        else (void)remove_file(program);
        return written;
    }
    (void)remove_file(old);
    return {};
}

// Removes a folder tree, tried again for about a second while a scanner or the search indexer
// holds one of its files.
Result<void> remove_tree_retrying(const std::string& folder) {
    Result<void> removed = remove_folder_tree(folder);
    for (const uint32_t wait_ms : rename_retry_waits_ms) {
        if (removed) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(wait_ms));
        removed = remove_folder_tree(folder);
    }
    return removed;
}

const PayloadFile* payload_file(const SetupPayload& payload, std::string_view name) {
    const auto found = std::find_if(payload.files.begin(), payload.files.end(),
                                    [&](const PayloadFile& f) { return ascii_iequals(f.name, name); });
    return found == payload.files.end() ? nullptr : &*found;
}

}  // namespace

std::string failure_text(const Error& error) {
    // A file or folder failure says its reason already.
    if (error.message.find(fmt::format("(error {})", error.code)) != std::string::npos) return error.message;
    return refusal_text(error.message, error.code, system_error_text(error.code));
}

Result<InstallPlaces> this_user_install_places() {
    const std::optional<std::string> local = env_var("LOCALAPPDATA");
    if (!local || local->empty()) return Error{"Windows does not name this user's local application data folder."};
    const std::optional<std::string> programs = start_menu_programs_folder();
    if (!programs) return Error{"Windows does not name this user's Start menu folder."};
    return user_install_places(*local, *programs);
}

void close_installed_copy(const InstallPlaces& places, uint32_t bound_ms) {
    const RunningInstance running = find_running_instance(places.data_folder);
    if (running.kind != RunningInstance::Running || !running.record) return;
    const InstanceRecord& copy = *running.record;
    if (!inside_folder(copy.exe, places.root)) return;
    OpenRequest quit;
    quit.quit = true;
    quit.from = own_process_id();
    (void)write_open_request(places.data_folder, quit);
    if (wait_for_process_end(copy.pid, bound_ms)) return;
    const CheckedProcess process = open_process_checked(copy.pid, 0, process_terminate | process_synchronize);
    if (!process) return;
    (void)terminate_process(process.handle, 1);
    (void)wait_until_ended(process.handle, close_bound_ms);
}

Result<void> write_uninstall_registration(const InstallPlaces& places, std::string_view version) {
    const uint64_t size =
        file_size(installed_program(places.root)) + file_size(installed_updater(places.root));
    for (const RegistryValue& v : uninstall_values(places.root, version, VARNOKE_MAKER, size)) {
        const Result<void> written =
            std::holds_alternative<std::string>(v.value)
                ? reg_write_text(RegistryRoot::CurrentUser, places.uninstall_key, v.name, std::get<std::string>(v.value))
                : reg_write_dword(RegistryRoot::CurrentUser, places.uninstall_key, v.name, std::get<uint32_t>(v.value));
        if (!written) return written;
    }
    return {};
}

void refresh_uninstall_registration(const std::string& program_path) {
    const std::optional<std::string> root = installed_root(program_path);
    Result<InstallPlaces> places = this_user_install_places();
    if (!root || !places) return;
    const std::optional<std::string> registered =
        reg_read_text(RegistryRoot::CurrentUser, places->uninstall_key, "InstallLocation");
    if (!registered || !ascii_iequals(*registered, *root)) return;
    places->root = *root;
    (void)write_uninstall_registration(*places, installed_version());
}

SetupStart setup_start(AdminKind kind, bool desktop_user, bool checked_and_held) {
    if (kind != AdminKind::Split) return SetupStart::OwnRights;
    if (desktop_user) return SetupStart::AsUser;
    return checked_and_held ? SetupStart::OwnRights : SetupStart::NotRun;
}

std::optional<std::string> place_beyond_user(const InstallPlaces& places, const MayWrite& may_write_folder,
                                             const MayWrite& may_write_key) {
    for (const std::string& folder : {places.root, parent_folder(places.shortcut), places.data_folder})
        if (!may_write_folder(folder)) return folder;
    if (!may_write_key(places.uninstall_key)) return "HKEY_CURRENT_USER\\" + places.uninstall_key;
    return std::nullopt;
}

Result<SetupAction> run_setup(std::string_view image, const SetupPayload& payload, const InstallPlaces& places) {
    if (const std::optional<std::string> beyond = place_beyond_user(places, user_may_write_folder, user_may_write_user_key))
        return Error{fmt::format("Your own rights cannot change {}, so nothing was installed there.", *beyond)};
    const PayloadFile* program_entry = payload_file(payload, installed_program_name);
    const PayloadFile* updater_entry = payload_file(payload, installed_updater_name);
    if (!program_entry || !updater_entry) return Error{"This setup carries no Varnoke to install: the file is damaged or incomplete."};
    const Result<std::string_view> program_bytes = payload_file_bytes(image, *program_entry);
    if (!program_bytes) return program_bytes.error();
    const Result<std::string_view> updater_bytes = payload_file_bytes(image, *updater_entry);
    if (!updater_bytes) return updater_bytes.error();

    const std::string program = installed_program(places.root);
    const std::string updater = installed_updater(places.root);
    const std::string program_folder = parent_folder(program);
    // Nothing is made through a link: the root and the program's folder are checked first.
    if (in_linked_folder(program_folder) || in_linked_folder(program))
        return Error{fmt::format("{} lies behind a link, so nothing was installed through it.", places.root)};
    if (Result<void> made = create_folders(program_folder); !made) return made.error();
    if (in_linked_folder(program))
        return Error{fmt::format("{} lies behind a link, so nothing was installed through it.", places.root)};

    // The folders take new files (a name of this setup's own, gone when released).
    for (const std::string& folder : {places.root, program_folder}) {
        const Result<FileLock> probe =
            try_lock_file(join_path(folder, fmt::format("setup-{}.lock", current_process_id())));
        if (!probe) return Error{fmt::format("Varnoke cannot write in {}. {}", folder, probe.error().message), probe.error().code};
    }
    // One setup at a time: a second one waits, then goes by what the first left installed.
    const Result<FileLock> turn =
        take_lock_file(join_path(places.root, "setup.lock"), setup_turn_attempts, setup_turn_wait);
    if (!turn) return Error{"Another Varnoke setup is still at work. Run this one again once it is done."};
    const std::optional<std::string> registered =
        reg_read_text(RegistryRoot::CurrentUser, places.uninstall_key, "DisplayVersion");
    const std::optional<std::string> in_place = file_fixed_version(program);
    const SetupAction action =
        setup_action(static_cast<bool>(file_stamp(program)), registered, in_place, payload.version);
    if (action == SetupAction::Newer) {
        const std::string newer = version_floor_allows(payload.version, in_place) ? registered.value_or("")
                                                                                   : in_place.value_or("");
        return Error{fmt::format("A newer Varnoke ({}) is installed already, so this setup left it as it is.", newer)};
    }

    // Room for the new files beside the old ones, before the running copy is asked to quit.
    if (const std::optional<std::string> refused =
            install_room_refusal(free_bytes_at(places.root), program_bytes->size() + updater_bytes->size(), places.root))
        return Error{*refused};

    const AdminKind kind = admin_kind();
    const bool desktop_user = kind == AdminKind::Split && desktop_shell_runs();
    // The installed program's file is not the setup's: any program of the user may have put it
    // there. It runs with the setup's rights only while held, once signed by the release signer.
    const auto held_old = [&] {
        return hold_checked(program, [&](HeldFile&) { return signed_by_release_signer(program); });
    };
    close_installed_copy(places, close_bound_ms);
    if (action == SetupAction::Update) {
        const std::optional<HeldFile> old = held_old();
        run_hook(program, "--hook-obsolete", setup_start(kind, desktop_user, old.has_value()));
    }
    if (Result<void> written = put_programs_in_place(program, *program_bytes, updater, *updater_bytes); !written) {
        if (action == SetupAction::Install) return written.error();
        // What was installed is whole again, and runs again.
        const std::optional<HeldFile> old = held_old();
        const SetupStart how = setup_start(kind, desktop_user, old.has_value());
        const bool again = static_cast<bool>(start_installed(program, how));
        return Error{failure_text(written.error()) +
                     (again ? " The Varnoke that was installed is left as it was, and was started again."
                            : " The Varnoke that was installed is left as it was.")};
    }
    if (Result<void> made = write_start_menu_shortcut(places.shortcut, program, app_user_model_id); !made) return made.error();
    if (Result<void> registered = write_uninstall_registration(places, payload.version); !registered)
        return registered.error();
    // Held from the check until Varnoke has started, so that what runs is what the setup wrote.
    const std::optional<HeldFile> written =
        hold_checked(program, [&](HeldFile& file) { return holds_bytes(file, *program_bytes); });
    const SetupStart how = setup_start(kind, desktop_user, written.has_value());
    run_hook(program, setup_hook(action), how);
    if (Result<uint32_t> started = start_installed(program, how); !started) return started.error();
    return action;
}

Result<void> uninstall_program(const InstallPlaces& places) {
    const std::string program = installed_program(places.root);
    close_installed_copy(places, close_bound_ms);
    // The uninstaller runs with the user's own rights (updater_may_act).
    if (file_stamp(program)) run_hook(program, "--hook-uninstall", SetupStart::OwnRights);
    // The files first: while one stays, so do the shortcut and the entry in the list of apps, from
    // which the uninstall can be run again.
    for (const std::string_view folder : {program_folder_name, std::string_view("packages")})
        if (Result<void> removed = remove_tree_retrying(join_path(places.root, folder)); !removed) return removed;
    if (Result<void> removed = remove_file(places.shortcut); !removed) return removed;
    if (Result<void> removed = reg_delete_key(RegistryRoot::CurrentUser, places.uninstall_key); !removed) return removed;
    return {};
}

TaskmgrRemoval taskmgr_removal(ElevatedRun::Kind run, bool ours_after) {
    if (!ours_after) return TaskmgrRemoval::Removed;
    return run == ElevatedRun::Kind::Declined ? TaskmgrRemoval::Declined : TaskmgrRemoval::Failed;
}

std::string taskmgr_left_message(TaskmgrRemoval removal, const ShellRoots& roots, uint32_t error) {
    const std::string value = fmt::format("\"Debugger\" under {}\\{}",
                                          roots.machine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER", roots.taskmgr_key);
    const std::string why =
        removal == TaskmgrRemoval::Declined
            ? std::string("Windows' permission to change that was not given")
            : error != 0 ? fmt::format("Windows would not change that ({})", system_error_text(error))
                         : std::string("Windows would not change that");
    return fmt::format(
        "Varnoke was not removed, because Ctrl+Shift+Esc still opens Varnoke for everyone on this PC and {}: "
        "uninstall again and allow Windows' prompt, or open Varnoke's Settings and turn off \"Open Varnoke with "
        "Ctrl+Shift+Esc\", or have an administrator delete the value {}.",
        why, value);
}

bool restore_task_manager(const ShellRoots& roots, const std::string& program) {
    if (taskmgr_debugger_is_ours(roots, program)) set_taskmgr_replacement(roots, false, program, {});
    return !taskmgr_debugger_is_ours(roots, program);
}

Result<void> give_back_task_manager(const std::string& updater, const ShellRoots& roots, const std::string& program,
                                    const std::function<void()>& before_prompt) {
    if (!taskmgr_debugger_is_ours(roots, program)) return {};
    // A key of the user's (a test's) is the user's own to change; the elevated step takes no
    // roots from its command line, which any program of the user could write.
    if (!roots.machine) {
        if (restore_task_manager(roots, program)) return {};
        return Error{taskmgr_left_message(TaskmgrRemoval::Failed, roots, 0), 0};
    }
    if (before_prompt) before_prompt();
    const ElevatedRun run = run_elevated_and_wait(updater, {"--restore-task-manager"}, nullptr);
    const TaskmgrRemoval removal = taskmgr_removal(run.kind, taskmgr_debugger_is_ours(roots, program));
    if (removal == TaskmgrRemoval::Removed) return {};
    return Error{taskmgr_left_message(removal, roots, run.error), run.error};
}

Result<void> remove_installation_rest(const std::string& root) {
    const std::string updater = installed_updater(root);
    // The ended updater's file can stay locked a moment after its process is gone.
    Result<void> removed = remove_file(updater);
    for (int attempt = 0; !removed && attempt < 100; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        removed = remove_file(updater);
    }
    if (!removed) return removed;
    const Result<std::vector<FolderEntry>> left = list_folder_names(root);
    if (left && left->empty()) return remove_empty_folder(root);
    return {};
}
