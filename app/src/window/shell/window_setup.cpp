/*
 * Sets up the Qt Quick window and the app state it shows. Before the application object exists,
 * choose_renderer fixes the backend and controls style, and keep_plugins_to_own_folders fixes the
 * plugin folders. start_main_window loads the QML through load_main_window, then writes the app
 * name and start theme. start_view builds the View from the command line and data folder and
 * writes what the window shows before the first sample. connect_pages wires the pages' callbacks
 * to the View the UI thread holds. The UiGlobalsHolder is the shared state: it gets the engine
 * before the QML loads and the window after, and the later steps write through its page globals.
 */
#include "window/shared/history_recording.h"
#include "window/shell/navigation.h"
#include "window/shell/window_setup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include "actions/rules_file.h"
#include "cards/cards.h"
#include "console/start_options.h"
#include "hardware/part_lines.h"
#include "processes/sampler.h"
#include "settings/windows_theme.h"
#include "sys/elevation.h"
#include "sys/env.h"
#include "sys/instance.h"
#include "sys/theme.h"
#include "window/acting/action_glue.h"
#include "window/action_log/action_log_glue.h"
#include "window/disk_and_network/traffic_glue.h"
#include "window/expert/expert_glue.h"
#include "window/history/history_glue.h"
#include "window/locked_files/locked_files_glue.h"
#include "window/now/now_glue.h"
#include "window/processes/process_list.h"
#include "window/processes/process_list_glue.h"
#include "window/report/report_glue.h"
#include "window/rules/rules_glue.h"
#include "window/settings/about_page_data.h"
#include "window/settings/settings_glue.h"
#include "window/shared/color_scheme_data.h"
#include "window/shared/main_window.h"
#include "window/shared/program_icons.h"
#include "window/shared/theme_data.h"
#include "window/shell/app_life.h"
#include "window/shell/glyph_font.h"
#include "window/shell/ui_globals_holder.h"
#include "window/shared/ui_thread.h"
#include "window/shell/view.h"
#include "window/shell/window_keys.h"
#include "window/startup/startup_glue.h"
#include "window/system_info/summary_page_data.h"
#include "window/system_info/system_info_glue.h"
#include "window/system_info/test_runs_glue.h"
#include "window/windows/windows_glue.h"

// Registers the statically linked QML module's plugin, so the engine finds the module's types
// without loading a plugin library at run time.
Q_IMPORT_QML_PLUGIN(VarnokePlugin)

namespace {

// Keeps the alpha channel, so a translucent accent colour stays translucent.
QColor to_color(const Rgb& rgb) { return QColor(rgb.red, rgb.green, rgb.blue, rgb.alpha); }

}  // namespace

void choose_renderer(const std::optional<std::string>& renderer_variable) {
    // The same controls style on every platform; Windows would otherwise pick its native one.
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    // Only the exact lowercase value selects OpenGL: "OpenGL", "opengl " or an unset variable all
    // give the software renderer.
    if (renderer_variable && *renderer_variable == "opengl") {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    } else {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }
}

void keep_plugins_to_own_folders() {
#ifdef QT_STATIC
    // An empty list: with a static Qt no folder is searched, so only the plugins linked into the
    // program are found.
    const QStringList own;
#else
    const QStringList own{QLibraryInfo::path(QLibraryInfo::PluginsPath)};
#endif
    // Once the application object exists, the list simply replaces whatever folders Qt collected,
    // so no environment trick is needed.
    if (QCoreApplication::instance()) {
        QCoreApplication::setLibraryPaths(own);
        return;
    }
    // Set before the application object, the list is a change that Qt replays on the folders it
    // finds then, where it removes only those it had found before: so here it finds the
    // program's folder too, named for that moment in the variable it reads plugin folders from
    // (which no copy keeps).
    const QString folder = QFileInfo(QString::fromStdString(own_program_path())).absolutePath();
    // Native separators and the local 8-bit encoding are the form Qt reads back from this
    // variable.
    qputenv("QT_PLUGIN_PATH", QDir::toNativeSeparators(folder).toLocal8Bit());
    QCoreApplication::setLibraryPaths(own);
    // Removed at once, so only the setLibraryPaths call just above sees the program's folder named
    // in the variable.
    qunsetenv("QT_PLUGIN_PATH");
}

// A qrc: address, so Main.qml is read from the resources built into the program, not from a file
// beside it.
QUrl main_window_url() { return QUrl(QStringLiteral("qrc:/Varnoke/Main.qml")); }

// The match ignores case, but the returned name keeps its own spelling: an installed "segoe ui
// variable text" still yields "Segoe UI Variable Text".
QString default_text_family(const QStringList& installed) {
    const QString variable = QStringLiteral("Segoe UI Variable Text");
    return installed.contains(variable, Qt::CaseInsensitive) ? variable : QStringLiteral("Segoe UI");
}

QQuickWindow* load_main_window(QQmlApplicationEngine& engine, UiGlobalsHolder& holder) {
    use_glyph_stand_in();
    // Every text that names no family or size of its own takes these.
    QFont font = QGuiApplication::font();
    font.setFamily(default_text_family(QFontDatabase::families()));
    // A pixel size rather than a point size, so the default text does not change with the system's
    // points-to-pixels setting.
    font.setPixelSize(13);
    QGuiApplication::setFont(font);
    // Attached before load, so the holder's singletons exist when Main.qml first resolves them.
    holder.attach_engine(engine);
    engine.addImageProvider(QStringLiteral("icons"), new ProgramIconProvider);
    engine.load(main_window_url());
    // A failed load (a QML error, a missing resource) leaves no root object; the holder is then
    // given no window and null is returned.
    if (engine.rootObjects().isEmpty()) return nullptr;
    // qobject_cast yields null when the root object is not a window; the holder is still given
    // that null and it is returned.
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    holder.attach_window(window);
    // The key handling is only created when a window exists.
    if (window) new WindowKeys(*window, holder.main_window());
    return window;
}

// The app name and theme are written only after a successful load, because they go through the
// holder's window globals.
QQuickWindow* start_main_window(QQmlApplicationEngine& engine, UiGlobalsHolder& holder, const StartOptions& options) {
    QQuickWindow* window = load_main_window(engine, holder);
    if (!window) return nullptr;
    holder.main_window().set_app_name(QStringLiteral("Varnoke"));
    apply_start_theme(holder, options);
    return window;
}

void apply_start_theme(UiGlobalsHolder& holder, const StartOptions& options) {
    // StartOptions.theme: 0 light, 1 dark, 2 follow Windows.
    if (options.theme == 1) holder.color_scheme_data().set_color_scheme(1);
    if (options.theme == 0) holder.color_scheme_data().set_color_scheme(2);

    ThemeData& theme = holder.theme_data();
    // Each step can fail (no palette read, a palette that gives no colours); any failure leaves
    // the theme's accent colours untouched.
    if (!options.accent_default) {
        if (const std::optional<std::vector<uint8_t>> palette = read_accent_palette()) {
            if (const std::optional<AccentColors> accent = accent_colors_from_palette(*palette)) {
                theme.set_accent_dark_scheme(to_color(accent->dark_scheme));
                theme.set_accent_strong_dark_scheme(to_color(accent->strong_dark_scheme));
                theme.set_accent_light_scheme(to_color(accent->light_scheme));
                theme.set_accent_strong_light_scheme(to_color(accent->strong_light_scheme));
            }
        }
    }
    // Written whether or not the accent was taken from Windows.
    theme.set_icon_font(QString::fromStdString(icon_font_family(fluent_icon_font_installed())));
}

std::unique_ptr<View> start_view(UiGlobalsHolder& globals, const std::vector<std::string>& args,
                                 const std::string& data_folder, std::shared_ptr<const CardLibrary> cards,
                                 std::shared_ptr<SamplerControl> sampler, uint32_t own_pid,
                                 std::optional<std::string> program_path) {
    auto view = std::make_unique<View>();
    view->globals = &globals;
    view->data_folder = data_folder;
    view->start = read_start_options(args);
    view->arguments = args;
    view->own_pid = own_pid;
    view->elevated = is_elevated();
    // Saves of the log made later from the window wait at most window_log_lock_wait for another
    // writer's lock.
    view->action_log = load_action_log(join_path(data_folder, "actions.log"));
    view->action_log.lock_wait = window_log_lock_wait;
    view->rules = load_rules(join_path(data_folder, "rules.txt"));
    view->rule_context.own_pid = own_pid;
    view->rule_context.elevated = view->elevated;
    // Copied here before the move on the next line; swapping the two lines would give the rule
    // context an empty pointer.
    view->rule_context.cards = cards;
    view->cards = std::move(cards);
    view->sampler = std::move(sampler);
    // The settings must be loaded first: the history recorder below takes its keep_days from them.
    view->prefs = load_settings_state(data_folder, args, std::move(program_path));
    refresh_task_manager_copy(view->prefs, view->elevated);
    view->history_recorder = open_history_recorder(data_folder, view->prefs.settings.keep_days);
    view->pending_start = view->start;
    view->windows_page.show_hidden = view->start.show_hidden;
    view->windows_page.pending_find = view->start.pick_window;
    view->locked.pending = view->start.locked;
    view->report.span = view->start.report_span;
    // Runs after the start options have been written into the page states above.
    land_on_start_part(*view);
    const StartOptions& start = view->start;
    // The search is applied before the sort options.
    if (start.search) search_changed(view->list, *start.search);
    // A sort option always sorts descending: e.g. sort 3 gives column 3, largest first.
    if (start.sort) {
        view->list.sort_column = static_cast<SortColumn>(*start.sort);
        view->list.sort_descending = true;
    }

    // What the window shows before the first sample: the rights note, the search and sort, the
    // start page with its Monitor tab, and the System info part.
    MainWindow& window = globals.main_window();
    const char* hidden_note = own_system() == OwnSystem::Linux ? "Without root's rights, Linux hides some details."
                                                               : "Without administrator rights, Windows hides some details.";
    // An elevated process gets an empty note.
    window.set_admin_note(view->elevated ? QString() : QString::fromUtf8(hidden_note));
    window.set_search_text(QString::fromStdString(start.search.value_or(std::string())));
    window.set_sort_column(static_cast<int>(view->list.sort_column));
    window.set_sort_descending(view->list.sort_descending);
    // Without a page option the window opens on Monitor.
    const PageId page = start.page.value_or(PageId::Monitor);
    show_page_in_window(window, page);
    // The remembered System info part is used only when starting on that page; otherwise, or when
    // none is remembered, part 0's key is written.
    const uint8_t part = page == PageId::SystemInfo ? view->system_part.value_or(0) : 0;
    const std::string_view section = part_key(static_cast<PartKind>(part));
    // The length is passed explicitly because a string_view need not end in a null character.
    globals.summary_page_data().set_section(QString::fromUtf8(section.data(), static_cast<qsizetype>(section.size())));
    return view;
}

void size_images_by_scale(View& view, double scale, const IconReader& read) {
    // The sampler gets the same edge, so the icons it extracts match the ones the Startup page's
    // loader extracts.
    view.icon_size = scaled_edge(scale, 20);
    if (view.sampler) view.sampler->icon_size = view.icon_size;
    // Without a live window only the sizes are stored; the window's own icons are not written.
    if (!window_live(view.globals)) return;
    const std::optional<std::string>& program = view.prefs.program_path;
    const auto own_icon = [&](double base) {
        const uint32_t edge = scaled_edge(scale, base);
        // With no program path or no reader there is no image, and the lambda returns an empty
        // address.
        const std::optional<IconImage> image = program && read ? read(*program, edge) : std::nullopt;
        if (!image) return QString();
        // The edge is part of the key, so the small and large images are stored as two separate
        // icons.
        return keep_program_icon("::own icon " + std::to_string(edge), image->pixels, image->width, image->height);
    };
    const QString small = own_icon(22);
    MainWindow& window = view.globals->main_window();
    window.set_app_icon_small(small);
    // The flag follows the small image only.
    window.set_has_app_icon(!small.isEmpty());
    window.set_app_icon_large(own_icon(48));
}

void connect_process_list(UiThread& ui, MainWindow& window) {
    connect_process_list_handlers(ui, window);
    // The pointer is captured, not the reference, so the UiThread must outlive the window's
    // connections.
    UiThread* thread = &ui;
    QObject::connect(&window, &MainWindow::page_changed, &window, [thread](int page) {
        // The signal's int carries the PageId's value as QML sends it.
        with_view_or_later(*thread, [page](View& view) { switch_page(view, static_cast<PageId>(page)); });
    });
    QObject::connect(&window, &MainWindow::toggle_nerd_out, &window, [thread] {
        // The new state is read inside the View when the callback runs, so two quick presses
        // toggle twice.
        with_view_or_later(*thread, [](View& view) { set_nerd_out(view, !view.expert.nerd_out); });
    });
}

void connect_pages(UiThread& ui, UiGlobalsHolder& globals) {
    connect_process_list(ui, globals.main_window());
    connect_settings_pages(ui, globals);
    ui.with_view([&](View& view) {
        // Settings and About are written only after their handlers are connected.
        refresh_settings_and_about(view);
        if (view.start.notices) {
            globals.about_page_data().set_licences_shown(true);
            fill_licence_list(view, true);
        }
    });
    connect_actions(ui, globals.main_window());
    connect_action_log_page(ui, globals.main_window());
    connect_windows_page(ui, globals.windows_page_data());
    connect_now_view(ui, globals.charts_page_data());
    connect_expert_view(ui, globals.expert_view_data());
    ui.with_view([](View& view) {
        // Either --nerd or the saved setting turns Nerd out on at start; neither turns it off. It
        // runs only after the expert view is connected.
        if (view.start.nerd || view.prefs.settings.nerd_at_start) set_nerd_out(view, true);
    });
    connect_locked_page(ui, globals.locked_files_page_data());
    connect_report_page(ui, globals.report_page_data());
    connect_test_panels(ui, globals);
    // The test panels, like the Disk and network start options further down, are filled only after
    // their page is connected.
    ui.with_view(refresh_test_panels);
    connect_rules_page(ui, globals.main_window());
    connect_startup_page(ui, globals.startup_page_data());
    connect_history_view(ui, globals);
    connect_system_info(ui, globals.summary_page_data());
    connect_traffic_page(ui, globals.main_window());
    ui.with_view(apply_traffic_start);
}
