#pragma once
// The holder of one window's UI globals: MainWindow first, then the fifteen globals in their
// fixed order. The app makes it before Main.qml loads and owns it; the QML engine reaches the
// globals as the singletons of module Varnoke through attach_engine.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "window/shared/chart_images.h"
#include "window/shared/ui_global.h"

class AboutPageData;
class QAbstractNativeEventFilter;
class CategoryPalette;
class ChartsPageData;
class ColorSchemeData;
class ExpertViewData;
class HistoryPageData;
class LockedFilesPageData;
class MainWindow;
class MemorySpeedPageData;
class QQmlEngine;
class ReportPageData;
class SettingsPageData;
class SpeedTestPageData;
class StartupPageData;
class SummaryPageData;
class ThemeData;
class WindowsPageData;

class UiGlobalsHolder : public UiGlobalsParent {
    Q_OBJECT

public:
    UiGlobalsHolder();
    ~UiGlobalsHolder() override;

    // Makes this holder's globals the singletons that engine's QML sees. Call before loading.
    void attach_engine(QQmlEngine& engine);
    // The holder attached to engine, or null.
    static UiGlobalsHolder* of(QQmlEngine* engine);


    // The pictures behind image://charts/, served to every attached engine.
    ChartImageStore& chart_images() const { return *chart_images_; }

    MainWindow& main_window() const { return *main_window_; }
    AboutPageData& about_page_data() const { return *about_; }
    SummaryPageData& summary_page_data() const { return *summary_; }
    HistoryPageData& history_page_data() const { return *history_; }
    ChartsPageData& charts_page_data() const { return *charts_; }
    LockedFilesPageData& locked_files_page_data() const { return *locked_files_; }
    ExpertViewData& expert_view_data() const { return *expert_view_; }
    ReportPageData& report_page_data() const { return *report_; }
    SettingsPageData& settings_page_data() const { return *settings_; }
    SpeedTestPageData& speed_test_page_data() const { return *speed_test_; }
    StartupPageData& startup_page_data() const { return *startup_; }
    MemorySpeedPageData& memory_speed_page_data() const { return *memory_speed_; }
    ColorSchemeData& color_scheme_data() const { return *color_scheme_; }
    ThemeData& theme_data() const { return *theme_; }
    WindowsPageData& windows_page_data() const { return *windows_; }
    CategoryPalette& category_palette() const { return *category_palette_; }

    // Reads Windows' light or dark choice for apps again and hands it to the colour scheme, which
    // every colour binding follows: at start, and whenever Windows says the choice changed.
    void follow_windows_scheme();
    // Where that choice is read (AppsUseLightTheme: 0 dark, 1 light); tests replace it.
    std::function<std::optional<uint32_t>()> read_apps_light_choice;

private:

    // Children of the holder, made in this order.
    MainWindow* main_window_;
    AboutPageData* about_;
    SummaryPageData* summary_;
    HistoryPageData* history_;
    ChartsPageData* charts_;
    LockedFilesPageData* locked_files_;
    ExpertViewData* expert_view_;
    ReportPageData* report_;
    SettingsPageData* settings_;
    SpeedTestPageData* speed_test_;
    StartupPageData* startup_;
    MemorySpeedPageData* memory_speed_;
    ColorSchemeData* color_scheme_;
    ThemeData* theme_;
    WindowsPageData* windows_;
    CategoryPalette* category_palette_;

    std::unique_ptr<QAbstractNativeEventFilter> scheme_change_filter_;
    QList<QPointer<QQmlEngine>> engines_;
    std::shared_ptr<ChartImageStore> chart_images_ = std::make_shared<ChartImageStore>();
};
