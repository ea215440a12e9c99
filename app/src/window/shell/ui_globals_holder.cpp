#include "window/shell/ui_globals_holder.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QQmlEngine>
#include <QQuickWindow>

#include "settings/windows_theme.h"
#include "sys/theme.h"
#include "window/expert/expert_view_data.h"
#include "window/history/history_page_data.h"
#include "window/locked_files/locked_files_page_data.h"
#include "window/now/charts_page_data.h"
#include "window/report/report_page_data.h"
#include "window/settings/about_page_data.h"
#include "window/settings/settings_page_data.h"
#include "window/shared/category_palette.h"
#include "window/shared/color_scheme_data.h"
#include "window/shared/main_window.h"
#include "window/shared/theme_data.h"
#include "window/startup/startup_page_data.h"
#include "window/system_info/memory_speed_page_data.h"
#include "window/system_info/speed_test_page_data.h"
#include "window/system_info/summary_page_data.h"
#include "window/windows/windows_page_data.h"

namespace {

const char* const engine_property = "varnoke_ui_globals";

// Windows tells every top-level window when apps' light or dark choice changes; the holder then
// reads the choice again. Removed from the application when it is destroyed.
class SchemeChangeFilter : public QAbstractNativeEventFilter {
public:
    explicit SchemeChangeFilter(UiGlobalsHolder& holder) : holder_(holder) {}
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type == "windows_generic_MSG" && is_colour_scheme_change(message)) holder_.follow_windows_scheme();
        return false;
    }

private:
    UiGlobalsHolder& holder_;
};

// The global the engine's holder keeps, handed to QML without giving QML its ownership.
template <class Global>
Global* singleton(QQmlEngine* engine, Global& (UiGlobalsHolder::*global)() const) {
    UiGlobalsHolder* holder = UiGlobalsHolder::of(engine);
    if (!holder) {
        qWarning("Varnoke: the UI globals were not attached to this QML engine.");
        return nullptr;
    }
    Global* object = &(holder->*global)();
    QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
    return object;
}

}  // namespace

UiGlobalsHolder::UiGlobalsHolder()
    : read_apps_light_choice([] { return read_apps_use_light_theme(); }),
      main_window_(new MainWindow(this)),
      about_(new AboutPageData(this)),
      summary_(new SummaryPageData(this)),
      history_(new HistoryPageData(this)),
      charts_(new ChartsPageData(this)),
      locked_files_(new LockedFilesPageData(this)),
      expert_view_(new ExpertViewData(this)),
      report_(new ReportPageData(this)),
      settings_(new SettingsPageData(this)),
      speed_test_(new SpeedTestPageData(this)),
      startup_(new StartupPageData(this)),
      memory_speed_(new MemorySpeedPageData(this)),
      color_scheme_(new ColorSchemeData(this)),
      theme_(new ThemeData(this, color_scheme_)),
      windows_(new WindowsPageData(this)),
      category_palette_(new CategoryPalette(this, theme_)) {
    follow_windows_scheme();
    if (QCoreApplication* app = QCoreApplication::instance()) {
        scheme_change_filter_ = std::make_unique<SchemeChangeFilter>(*this);
        app->installNativeEventFilter(scheme_change_filter_.get());
    }
}

void UiGlobalsHolder::follow_windows_scheme() {
    // Qt 6.4 reports no colour scheme: the scheme Windows gives apps stands for the window's.
    color_scheme_->set_reported_scheme(reported_scheme(read_apps_light_choice()));
}

UiGlobalsHolder::~UiGlobalsHolder() {
    for (const QPointer<QQmlEngine>& engine : engines_) {
        if (engine) engine->setProperty(engine_property, QVariant());
    }
}

void UiGlobalsHolder::attach_engine(QQmlEngine& engine) {
    // QML comes from the program's own resources alone, never from its folder or one that a
    // variable or a qt.conf names: every file of module Varnoke through "import Varnoke" (the
    // module's qmldir at qrc:/Varnoke lists them all), and Qt's modules linked into the program.
    // A shared Qt's modules are in its own installation, each with its plugin in its own folder
    // ("."); a static one's plugins are linked in.
    QStringList imports{QStringLiteral("qrc:/"), QStringLiteral("qrc:/qt/qml"), QStringLiteral("qrc:/qt-project.org/imports")};
    QStringList plugins;
#ifndef QT_STATIC
    imports.append(QLibraryInfo::path(QLibraryInfo::QmlImportsPath));
    plugins.append(QStringLiteral("."));
#endif
    engine.setImportPathList(imports);
    engine.setPluginPathList(plugins);
    engine.setProperty(engine_property, QVariant::fromValue<QObject*>(this));
    engines_.append(&engine);
    engine.addImageProvider(QStringLiteral("charts"), new ChartImageProvider(chart_images_));
}

UiGlobalsHolder* UiGlobalsHolder::of(QQmlEngine* engine) {
    return engine ? qobject_cast<UiGlobalsHolder*>(engine->property(engine_property).value<QObject*>()) : nullptr;
}

MainWindow* MainWindow::create(QQmlEngine* engine, QJSEngine*) { return singleton(engine, &UiGlobalsHolder::main_window); }
AboutPageData* AboutPageData::create(QQmlEngine* engine, QJSEngine*) { return singleton(engine, &UiGlobalsHolder::about_page_data); }
SummaryPageData* SummaryPageData::create(QQmlEngine* engine, QJSEngine*) { return singleton(engine, &UiGlobalsHolder::summary_page_data); }
HistoryPageData* HistoryPageData::create(QQmlEngine* engine, QJSEngine*) { return singleton(engine, &UiGlobalsHolder::history_page_data); }
ChartsPageData* ChartsPageData::create(QQmlEngine* engine, QJSEngine*) { return singleton(engine, &UiGlobalsHolder::charts_page_data); }
LockedFilesPageData* LockedFilesPageData::create(QQmlEngine* engine, QJSEngine*) { return singleton(engine, &UiGlobalsHolder::locked_files_page_data); }
ExpertViewData* ExpertViewData::create(QQmlEngine* engine, QJSEngine*) { return singleton(engine, &UiGlobalsHolder::expert_view_data); }
ReportPageData* ReportPageData::create(QQmlEngine* engine, QJSEngine*) { return singleton(engine, &UiGlobalsHolder::report_page_data); }
SettingsPageData* SettingsPageData::create(QQmlEngine* engine, QJSEngine*) { return singleton(engine, &UiGlobalsHolder::settings_page_data); }
SpeedTestPageData* SpeedTestPageData::create(QQmlEngine* engine, QJSEngine*) { return singleton(engine, &UiGlobalsHolder::speed_test_page_data); }
StartupPageData* StartupPageData::create(QQmlEngine* engine, QJSEngine*) { return singleton(engine, &UiGlobalsHolder::startup_page_data); }
MemorySpeedPageData* MemorySpeedPageData::create(QQmlEngine* engine, QJSEngine*) { return singleton(engine, &UiGlobalsHolder::memory_speed_page_data); }
ColorSchemeData* ColorSchemeData::create(QQmlEngine* engine, QJSEngine*) { return singleton(engine, &UiGlobalsHolder::color_scheme_data); }
ThemeData* ThemeData::create(QQmlEngine* engine, QJSEngine*) { return singleton(engine, &UiGlobalsHolder::theme_data); }
WindowsPageData* WindowsPageData::create(QQmlEngine* engine, QJSEngine*) { return singleton(engine, &UiGlobalsHolder::windows_page_data); }
CategoryPalette* CategoryPalette::create(QQmlEngine* engine, QJSEngine*) { return singleton(engine, &UiGlobalsHolder::category_palette); }
