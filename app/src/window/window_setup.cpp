/*
 * Loads Main.qml, gives it the icon provider and the key filter, and applies the start theme from
 * the start options. start_main_window is the entry point: the holder is attached to the engine
 * before the load and to the window after it. connect_pages then connects each page to the UI
 * thread. Its with_view calls sit between the connections, so each one runs after the page it
 * needs has been set up.
 */
#include "window/window_setup.h"

#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include "console/start_options.h"
#include "settings/windows_theme.h"
#include "sys/theme.h"
#include "window/about_page_data.h"
#include "window/action_glue.h"
#include "window/color_scheme_data.h"
#include "window/expert_view.h"
#include "window/history_view.h"
#include "window/locked_glue.h"
#include "window/main_window.h"
#include "window/now_view.h"
#include "window/process_list_glue.h"
#include "window/program_icons.h"
#include "window/report_glue.h"
#include "window/rules_view.h"
#include "window/settings_glue.h"
#include "window/startup_glue.h"
#include "window/summary_page_data.h"
#include "window/system_info_view.h"
#include "window/test_runs_glue.h"
#include "window/theme_data.h"
#include "window/traffic_view.h"
#include "window/ui_globals_holder.h"
#include "window/ui_thread.h"
#include "window/view.h"
#include "window/window_keys.h"

// Imports the statically linked QML plugin so that Main.qml can resolve the module's types.
Q_IMPORT_QML_PLUGIN(VarnokePlugin)

namespace {

// The channels map one to one, alpha included.
QColor to_color(const Rgb& rgb) { return QColor(rgb.red, rgb.green, rgb.blue, rgb.alpha); }

}  // namespace

void choose_renderer(const std::optional<std::string>& renderer_variable) {
    // The match is exact, so an unset variable or any other spelling selects the software
    // renderer.
    if (renderer_variable && *renderer_variable == "opengl") {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    } else {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }
}

QUrl main_window_url() { return QUrl(QStringLiteral("qrc:/Varnoke/Main.qml")); }

QQuickWindow* load_main_window(QQmlApplicationEngine& engine, UiGlobalsHolder& holder) {
    // The engine is attached before loading, so singletons created during the load can find the
    // holder's instances.
    holder.attach_engine(engine);
    // The engine takes ownership of the image provider.
    engine.addImageProvider(QStringLiteral("icons"), new ProgramIconProvider);
    engine.load(main_window_url());
    // An empty root list means the load failed.
    if (engine.rootObjects().isEmpty()) return nullptr;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    holder.attach_window(window);
    // Keys are only filtered when the root really is a QQuickWindow; the filter is parented to it.
    if (window) new WindowKeys(*window, holder.main_window());
    return window;
}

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
    // When reading the palette or converting it fails, the theme keeps its existing accent colors.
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
    // The icon font is set in every case, chosen by whether the fluent icon font is installed.
    theme.set_icon_font(QString::fromStdString(icon_font_family(fluent_icon_font_installed())));
}

void connect_pages(UiThread& ui, UiGlobalsHolder& globals) {
    connect_process_list(ui, globals.main_window());
    connect_settings_pages(ui, globals);
    ui.with_view([&](View& view) {
        refresh_settings_and_about(view);
        if (view.start.notices) {
            // The start option notices opens the licences on the About page and fills their list.
            globals.about_page_data().set_licences_shown(true);
            fill_licence_list(view, true);
        }
    });
    connect_actions(ui, globals.main_window(), globals.windows_page_data());
    connect_now_view(ui, globals.charts_page_data());
    connect_expert_view(ui, globals.expert_view_data());
    ui.with_view([](View& view) {
        // Nerd mode starts on if either the start option or the saved setting asks for it.
        if (view.start.nerd || view.prefs.settings.nerd_at_start) set_nerd_out(view, true);
    });
    connect_locked_page(ui, globals.locked_files_page_data());
    connect_report_page(ui, globals.report_page_data());
    // Test runs are set up here, and the next line writes their panels once so they are filled
    // before any click.
    connect_test_panels(ui, globals);
    ui.with_view(refresh_test_panels);
    connect_rules_page(ui, globals.main_window());
    connect_startup_page(ui, globals.startup_page_data());
    connect_history_view(ui, globals);
    connect_system_info(ui, globals.summary_page_data());
    connect_traffic_page(ui, globals.main_window());
    // The traffic start is applied last, after the traffic page is connected.
    ui.with_view(apply_traffic_start);
}
