/*
 * Ties the Locked Files page to the window: each page step runs on the state, then the results are
 * written into LockedFilesPageData. A lookup runs on a detached "locked" thread, whose progress
 * and answer come back through the worker gate. Each lookup owns a stop flag: posts are applied
 * only while that flag is still the page's current one, and cancelling sets it. Page signals, the
 * file picker and a drop filter on the window reach the state through UiThread; a holder action
 * hands over to the Monitor page.
 */
#include "window/locked_files/locked_files_glue.h"

#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QQuickWindow>
#include <QUrl>

#include "base/unicode.h"
#include "sys/env.h"
#include "sys/threads.h"
#include "window/locked_files/locked_files_page_data.h"
#include "window/shared/file_dialogs.h"
#include "window/shared/glue_basics.h"
#include "window/shared/shell_calls.h"
#include "window/shared/ui_global.h"
#include "window/shared/ui_thread.h"

namespace {

// Declared ahead because locked_step and the thread's posts use them before their definitions.
LockedPageHooks locked_hooks(const LockedFilesAccess& view);
void write_locked_page(const LockedFilesAccess& view, bool path_changed);

// Runs a step of the page's state and writes the page; the path field is written only when a
// lookup started with a new path, so a refresh never overwrites what the user is typing.
template <class Step>
void locked_step(LockedFilesAccess view, Step step) {
    // Copied in on every step, so any lookup a step starts gets the own pid.
    view.locked.own_pid = view.own_pid;
    const StopFlag before = view.locked.stop;
    step();
    // A refresh keeps the same flag, and a step that leaves no flag gives false. Only a step that
    // installs a different, non-empty flag, as a new lookup does, writes the path.
    write_locked_page(view, view.locked.stop && view.locked.stop != before);
}
const Snapshot* latest_of(const LockedFilesAccess& view) { return view.latest ? &*view.latest : nullptr; }

// The "locked" thread: the lookup, its progress and its answer posted through the gate.
bool start_locked_thread(const std::shared_ptr<WorkerGate>& gate, const LockedReader& reader, const std::string& path,
                         const StopFlag& stop, uint32_t own_pid) {
    // The lambda copies gate, reader, path, stop and own_pid, so the thread does not depend on the
    // caller's frame.
    Result<NamedThread> thread = start_named_thread("locked", default_thread_stack, [=] {
        const auto post = [gate](std::function<void(View&)> f) {
            std::lock_guard hold(gate->lock);
            if (gate->ui) gate->ui->post_to_ui(std::move(f));
        };
        // A lookup the page has since dropped (its field emptied) reports to nobody.
        LockedPoster poster;
        poster.progress = [post, stop](uint64_t done, uint64_t total) {
            post([done, total, stop](LockedFilesAccess view) {
                // The flag captured at start is compared with the page's current one; a newer
                // lookup or an emptied field has replaced it.
                if (view.locked.stop != stop) return;
                locked_step(view, [&] { apply_locked_progress(view.locked, done, total, latest_of(view), locked_hooks(view)); });
            });
        };
        poster.result = [post, stop](LockedResult result) {
            post([result = std::move(result), stop](LockedFilesAccess view) mutable {
                if (view.locked.stop != stop) return;
                locked_step(view, [&] { apply_locked_result(view.locked, std::move(result), latest_of(view), locked_hooks(view)); });
            });
        };
        locked_lookup_worker(path, stop, own_pid, poster, reader);
    });
    // Returns false when no thread started.
    if (!thread) return false;
    thread->detach();
    return true;
}

LockedPageHooks locked_hooks(const LockedFilesAccess& view) {
    LockedPageHooks hooks;
    hooks.start_worker = [gate = view.workers, reader = view.locked_reader](const std::string& path, StopFlag stop,
                                                                             uint32_t own_pid) {
        return start_locked_thread(gate, reader, path, stop, own_pid);
    };
    // The icon map is held by reference, so these hooks are good only while that View lives. A
    // line without an image path, or with no icon for its lower-cased path, gets an empty string.
    hooks.icon_for = [&icons = view.program_icons](const AppGroup& line) {
        if (!line.image_path) return std::string();
        const auto found = icons.find(unicode_lower(*line.image_path));
        return found == icons.end() ? std::string() : found->second;
    };
    return hooks;
}

void write_locked_page(const LockedFilesAccess& view, bool path_changed) {
    // With no window the state still changes; only the writing is skipped.
    if (!window_live(view.globals)) return;
    LockedFilesPageData& d = *view.locked_files_page_data;
    const LockedPageValues& page = view.locked.page;
    if (path_changed) d.set_path(qtext(page.path));
    d.set_looking(page.looking);
    d.set_dragging(page.dragging);
    d.set_status_text(qtext(page.status_text));
    d.holders().rewrite(page.holders);
}

}  // namespace

void refresh_locked_page(LockedFilesAccess view) {
    locked_step(view, [&] { build_locked_holders(view.locked, latest_of(view), locked_hooks(view)); });
}

void enter_locked_files(LockedFilesAccess view) {
    locked_step(view, [&] { enter_locked_page(view.locked, latest_of(view), locked_hooks(view)); });
}

void look_up_locked_path(LockedFilesAccess view, const std::string& path) {
    locked_step(view, [&] { start_locked_lookup(view.locked, path, latest_of(view), locked_hooks(view)); });
}

void locked_holder_action(LockedFilesAccess view, int pid, int code) {
    const std::optional<HolderTarget> target = holder_target(view.locked, latest_of(view), pid);
    if (!target) {
        refresh_locked_page(view);
        return;
    }
    // Codes other than 40 and 1 to 10 just open the Monitor page, with no selection or action.
    if (code != 40 && (code < 1 || code > 10)) {
        view.shell.switch_page(PageId::Monitor);
        return;
    }
    // The holder is shown whatever the search box held: a search that would hide it is cleared.
    ListChange change;
    change.clear_hiding_search = true;
    // The pid goes along only when the line holds several processes; otherwise 0 goes with the
    // line key.
    change.select = RowTarget{target->line_key, target->line_has_many ? target->pid : 0};
    // Code 40 only selects. Pid 1234 with code 3 selects its row, sends action 3 and sets
    // check_on_return.
    if (code != 40) {
        change.action = code;
        view.locked.check_on_return = true;
    }
    view.shell.change_process_list(change);
    view.shell.switch_page(PageId::Monitor);
}

void locked_drag_hover(LockedFilesAccess view, bool over) {
    locked_step(view, [&] { set_locked_page_value(view.locked, over); });
}

void locked_file_dropped(LockedFilesAccess view, const std::string& path) {
    // The hover flag is cleared in the state only; the lookup's step then writes the page.
    set_locked_page_value(view.locked, false);
    if (view.current_page != PageId::LockedFiles) view.shell.switch_page(PageId::LockedFiles);
    look_up_locked_path(view, path);
}

void connect_locked_page(UiThread& ui, LockedFilesPageData& data) {
    UiThread* thread = &ui;
    const std::string_view example = example_locked_path(own_path_style());
    data.set_example_path(QString::fromUtf8(example.data(), static_cast<qsizetype>(example.size())));
    QObject::connect(&data, &LockedFilesPageData::look_up_path, &data, [thread](const QString& path) {
        thread->with_view([&](View& view) { look_up_locked_path(view, path.toStdString()); });
    });
    QObject::connect(&data, &LockedFilesPageData::pathChanged, &data, [thread, &data] {
        // Only an emptied field clears the answer; typing alone starts nothing until look_up_path
        // fires.
        if (!data.path().isEmpty()) return;
        thread->with_view([](LockedFilesAccess view) {
            locked_step(view, [&] { clear_locked_answer(view.locked, latest_of(view), locked_hooks(view)); });
        });
    });
    QObject::connect(&data, &LockedFilesPageData::cancel_lookup, &data, [thread] {
        thread->with_view([](LockedFilesAccess view) {
            if (view.locked.stop) view.locked.stop->store(true);
        });
    });
    QObject::connect(&data, &LockedFilesPageData::holder_action, &data, [thread](int pid, int code) {
        thread->with_view([&](View& view) { locked_holder_action(view, pid, code); });
    });
    QObject::connect(&data, &LockedFilesPageData::pick_path, &data, [thread, &data](bool folder) {
        thread->with_view([&](LockedFilesAccess view) {
            // picker_open keeps a second request from opening another dialog while one is up.
            if (!view.file_dialogs || data.picker_open()) return;
            data.set_picker_open(true);
            view.file_dialogs->pick(folder, [thread](std::optional<std::string> path) {
                // The answer may come while the view is busy, so it goes through
                // with_view_or_later. picker_open is cleared on every answer, and a cancel
                // (nullopt) starts no lookup.
                with_view_or_later(*thread, [path = std::move(path)](LockedFilesAccess later) {
                    if (later.locked_files_page_data) later.locked_files_page_data->set_picker_open(false);
                    if (path) look_up_locked_path(later, *path);
                });
            });
        });
    });
}

namespace {

// The first local file or folder a drag carries; none for text, web links and the like.
std::optional<std::string> first_local_path(const QMimeData* data) {
    if (!data || !data->hasUrls()) return std::nullopt;
    // A drag of a web link and a file gives the file: the first local URL with a non-empty path
    // wins.
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            return QDir::toNativeSeparators(url.toLocalFile()).toStdString();
    }
    return std::nullopt;
}

class FileDropFilter : public QObject {
public:
    FileDropFilter(UiThread& ui, QObject* parent) : QObject(parent), ui_(&ui) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDropEvent*>(event);
            if (!first_local_path(drag->mimeData())) {
                drag->ignore();
                return true;
            }
            drag->acceptProposedAction();
            // Hover is posted once, on DragEnter, not on every move.
            if (event->type() == QEvent::DragEnter) post([](View& view) { locked_drag_hover(view, true); });
            return true;
        }
        case QEvent::DragLeave:
            post([](View& view) { locked_drag_hover(view, false); });
            return true;
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const std::optional<std::string> path = first_local_path(drop->mimeData());
            if (!path) {
                drop->ignore();
                return true;
            }
            drop->acceptProposedAction();
            post([path = *path](View& view) { locked_file_dropped(view, path); });
            return true;
        }
        default:
            // Drag and drop events are all consumed above, so the window never sees them; other
            // events pass on.
            return QObject::eventFilter(watched, event);
        }
    }

private:
    void post(std::function<void(View&)> f) { ui_->post_to_ui(std::move(f)); }
    UiThread* ui_;
};

}  // namespace

QObject* install_file_drop_filter(UiThread& ui, QQuickWindow& window) {
    // The filter is parented to the window, so Qt deletes it with the window.
    auto* filter = new FileDropFilter(ui, &window);
    window.installEventFilter(filter);
    return filter;
}
