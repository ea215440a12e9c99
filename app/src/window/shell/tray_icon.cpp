#include "window/shell/navigation.h"
#include "window/shell/tray_icon.h"

#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#ifndef _WIN32
#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>

#include "console/start_options.h"
#include "history/charts.h"
#include "processes/row_order.h"
#include "settings/tray.h"
#include "window/expert/expert_glue.h"
#include "window/processes/process_list_glue.h"
#include "window/shell/app_life.h"
#include "window/shared/ui_thread.h"
#include "window/shell/view.h"
#include "window/system_info/system_info_glue.h"

// Windows' own notification-area icon (sys/tray); on Windows there is no other (without it the
// icon is absent), elsewhere the toolkit's icon stands in.
struct TrayState {
    std::unique_ptr<Tray> native;
    std::unique_ptr<QTimer> add_retry;  // tries a refused add again for a while
#ifndef _WIN32
    std::unique_ptr<QMenu> menu;
    std::unique_ptr<QSystemTrayIcon> icon;
#endif
    int size = 22;
    std::string tip;
    std::string pixels;
    TraySeries series;
};

namespace {

#ifndef _WIN32
// The toolkit icon's edge: 22 logical pixels at the screen's scale, 16 to 64.
int icon_edge() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double ratio = screen ? screen->devicePixelRatio() : 1.0;
    return std::clamp(static_cast<int>(std::lround(22 * ratio)), 16, 64);
}
#endif

// The processor graph as straight-alpha BGRA bytes (QImage's ARGB32 on little-endian).
std::string draw_icon(const TraySeries& series, int edge) {
    const int n = std::clamp(edge, 8, 256);
    QImage image(n, n, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const double r = std::max(0.2 * n, 2.0);
    QPainterPath square;
    square.addRoundedRect(QRectF(0, 0, n, n), r, r);
    painter.fillPath(square, QColor(36, 56, 78));
    painter.setClipPath(square);
    const std::optional<uint32_t> mean = recent_load_percent(
        std::vector<double>(series.processor.begin(), series.processor.end()));
    const TrayColour c = tray_graph_colour(mean);
    const QColor colour(c.red, c.green, c.blue);
    const std::vector<TrayPoint> points = tray_graph_points(series.processor, n);
    if (!points.empty()) {
        QPainterPath area(QPointF(points.front().x, n));
        QPainterPath line(QPointF(points.front().x, points.front().y));
        for (const TrayPoint& p : points) {
            area.lineTo(p.x, p.y);
            line.lineTo(p.x, p.y);
        }
        area.lineTo(points.back().x, n);
        area.closeSubpath();
        QColor fill = colour;
        fill.setAlpha(110);
        painter.fillPath(area, fill);
        QPen pen(colour, std::max(n / 13.0, 1.2), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        pen.setMiterLimit(4);
        painter.strokePath(line, pen);
    }
    painter.end();
    const QImage straight = image.convertToFormat(QImage::Format_ARGB32);
    std::string bytes;
    bytes.reserve(static_cast<size_t>(n) * static_cast<size_t>(n) * 4);
    for (int y = 0; y < n; ++y)
        bytes.append(reinterpret_cast<const char*>(straight.constScanLine(y)), static_cast<size_t>(n) * 4);
    return bytes;
}

TrayTooltipFacts tooltip_facts(const View& view, const TraySeries& series) {
    TrayTooltipFacts facts;
    facts.processor_percent =
        recent_load_percent(std::vector<double>(series.processor.begin(), series.processor.end()));
    facts.memory_percent = recent_load_percent(std::vector<double>(series.memory.begin(), series.memory.end()));
    if (!view.latest) return facts;
    const Snapshot& s = *view.latest;
    const AppGroup* busiest = nullptr;
    double disk = 0;
    for (const AppGroup& line : s.apps) {
        if (!busiest || line.cpu_share >= busiest->cpu_share) busiest = &line;
        disk += line.io_bytes_per_sec;
    }
    if (busiest) {
        facts.busiest_name = short_series_name(line_mention_name(*busiest));
        facts.busiest_share = busiest->cpu_share;
    }
    if (s.mem_total > 0) facts.memory_total = s.mem_total;
    facts.memory_used = s.mem_used;
    if (s.gpu_valid) facts.gpu_load = s.gpu_load;
    facts.disk_bytes_per_second = disk;
    // Temperatures only from a running hardware reader whose last reading is fresh.
    const SystemInfoState& hardware = view.system_info;
    if (hardware.reader_stop && hardware.sample && hardware.read_at && hardware.clock() - *hardware.read_at <= 5) {
        if (hardware.sample->cpu_temp) facts.processor_celsius = *hardware.sample->cpu_temp;
        for (const GpuFigures& gpu : hardware.sample->gpus)
            if (gpu.temperature && (!facts.gpu_celsius || *gpu.temperature > *facts.gpu_celsius))
                facts.gpu_celsius = *gpu.temperature;
    }
    return facts;
}

// Whether the icon is in the notification area now.
bool icon_shown(const TrayState& tray) {
    if (tray.native) return tray.native->added;
#ifdef _WIN32
    return false;
#else
    return tray.icon && tray.icon->isVisible();
#endif
}

// The program stays in the notification area only with its icon there and the user's
// "Keep recording when closed" on.
bool can_live_in_tray(const View& view) {
    return tray_icon_added(view) && view.prefs.settings.keep_running;
}

// Adds the native icon; while Windows does not take it (Explorer still starting at sign-in),
// tries again on a timer for a bounded time.
void add_native_icon(TrayState& tray) {
    tray_add(*tray.native);
    if (tray.native->added) {
        tray.add_retry.reset();
        return;
    }
    const auto first_try = std::chrono::steady_clock::now();
    tray.add_retry = std::make_unique<QTimer>();
    tray.add_retry->setInterval(tray_add_retry_interval);
    TrayState* state = &tray;  // the timer goes with the state
    QObject::connect(tray.add_retry.get(), &QTimer::timeout, [state, first_try] {
        tray_add(*state->native);
        if (state->native->added || !tray_add_again(std::chrono::steady_clock::now() - first_try))
            state->add_retry->stop();
    });
    tray.add_retry->start();
}

}  // namespace

std::shared_ptr<TrayState> make_tray(UiThread& ui, const StartOptions& options) {
    if (options.no_tray) return nullptr;
    UiThread* thread = &ui;
    const auto post = [thread](TrayEvent event) {
        thread->post_to_ui([event](View& view) { tray_event(view, event); });
    };
    if (std::unique_ptr<Tray> native = tray_create(post)) {
        auto tray = std::make_shared<TrayState>();
        tray->size = native->size;
        tray->tip = "Varnoke";
        tray->pixels = draw_icon(tray->series, tray->size);
        tray_update(*native, tray->pixels, tray->tip);
        tray->native = std::move(native);
        add_native_icon(*tray);
        return tray;
    }
#ifdef _WIN32
    return nullptr;
#else
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return nullptr;
    auto tray = std::make_shared<TrayState>();
    tray->menu = std::make_unique<QMenu>();
    QObject::connect(tray->menu->addAction(QStringLiteral("Open Varnoke")), &QAction::triggered,
                     [post] { post(TrayEvent::Open); });
    tray->menu->addSeparator();
    QObject::connect(tray->menu->addAction(QStringLiteral("Quit Varnoke")), &QAction::triggered,
                     [post] { post(TrayEvent::Quit); });
    tray->icon = std::make_unique<QSystemTrayIcon>();
    tray->icon->setContextMenu(tray->menu.get());
    tray->size = icon_edge();
    tray->tip = "Varnoke";
    tray->icon->setToolTip(QStringLiteral("Varnoke"));
    tray->pixels = draw_icon(tray->series, tray->size);
    QImage first(reinterpret_cast<const uchar*>(tray->pixels.data()), tray->size, tray->size, QImage::Format_ARGB32);
    tray->icon->setIcon(QIcon(QPixmap::fromImage(first.copy())));
    QObject::connect(tray->icon.get(), &QSystemTrayIcon::activated, [post](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) post(TrayEvent::Open);
    });
    QObject::connect(tray->icon.get(), &QSystemTrayIcon::messageClicked, [post] { post(TrayEvent::BalloonClicked); });
    return tray;
#endif
}

void give_tray(View& view, UiThread& ui, const StartOptions& options) {
    view.tray = make_tray(ui, options);
    view.notification_area = view.tray != nullptr;
}

void add_tray(View& view) {
    if (view.tray && view.tray->native) tray_add(*view.tray->native);
#ifndef _WIN32
    if (view.tray && view.tray->icon) view.tray->icon->show();
#endif
}

void show_window_then_tray(UiThread& ui, QWindow& window) {
    window.show();
    ui.with_view(add_tray);
}

void tray_event(View& view, TrayEvent event) {
    switch (event) {
        case TrayEvent::Open: show_main_window(view); break;
        case TrayEvent::Quit:
            if (view.quit) view.quit();
            break;
        case TrayEvent::BalloonClicked: show_alerted_app(view); break;
        case TrayEvent::TaskbarCreated:
            if (view.tray && view.tray->native) add_native_icon(*view.tray);
#ifndef _WIN32
            if (view.tray && view.tray->icon) view.tray->icon->show();
#endif
            break;
    }
}

void refresh_tray(View& view, bool has_rates) {
    if (!view.tray || !view.latest) return;
    TrayState& tray = *view.tray;
    if (has_rates) push_tray_series(tray.series, view.latest->cpu_busy, view.latest->mem_used, view.latest->mem_total);
    const std::string tip = tray_tooltip(tooltip_facts(view, tray.series));
    std::string pixels = draw_icon(tray.series, tray.size);
    if (tray.native) {
        tray_update(*tray.native, pixels, tip);
        tray.pixels = tray.native->pixels;
        tray.tip = tray.native->tip;
        return;
    }
#ifndef _WIN32
    if (pixels != tray.pixels) {
        QImage image(reinterpret_cast<const uchar*>(pixels.data()), tray.size, tray.size, QImage::Format_ARGB32);
        tray.icon->setIcon(QIcon(QPixmap::fromImage(image.copy())));
        tray.pixels = std::move(pixels);
    }
    if (tip != tray.tip) {
        tray.icon->setToolTip(QString::fromStdString(tip));
        tray.tip = tip;
    }
#endif
}

bool show_tray_balloon(View& view, const std::string& title, const std::string& text) {
    if (view.tray && view.tray->native) return tray_show_balloon(*view.tray->native, title, text);
#ifdef _WIN32
    return false;
#else
    if (!view.tray || !view.tray->icon) return false;
    view.tray->icon->show();
    view.tray->icon->showMessage(QString::fromStdString(title), QString::fromStdString(text), QSystemTrayIcon::NoIcon);
    return true;
#endif
}

namespace {

// Takes the window's close before the toolkit tears the window down (seconds under Wine): the
// window hides at once, then lives on in the notification area or the program ends.
class CloseFilter : public QObject {
public:
    CloseFilter(UiThread& ui, QWindow& window) : QObject(&window), ui_(&ui) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Close) return QObject::eventFilter(watched, event);
        event->ignore();
        static_cast<QWindow*>(watched)->hide();
        ui_->with_view([](View& view) {
            if (!close_to_tray(view) && view.quit) view.quit();
        });
        return true;
    }

private:
    UiThread* ui_;
};

}  // namespace

void install_close_filter(UiThread& ui, QWindow& window) { window.installEventFilter(new CloseFilter(ui, window)); }

bool close_to_tray(View& view) {
    if (!can_live_in_tray(view)) return false;
    view.window_hidden = true;
    // What only a shown window needs stops now, not at the next sample.
    leave_traffic_page(view);
    stop_summary_thread(view);
    stop_expert_loader(view);
    if (!view.prefs.settings.told_tray) {
        view.prefs.settings.told_tray = true;
        save_settings(view.prefs.settings);  // a failure shows on the Settings page
        show_tray_balloon(view, "Varnoke is still running",
                          "It keeps recording here. Click the icon to open it, or right-click to quit.");
    }
    return true;
}

void arm_sign_in_timer(UiThread& ui, QWindow& window) {
    UiThread* thread = &ui;
    QTimer::singleShot(300, &window, [thread, weak = QPointer<QWindow>(&window)] {
        if (!weak) return;
        bool hide = false;
        thread->with_view([&](View& view) {
            hide = can_live_in_tray(view);
            if (hide) view.window_hidden = true;
        });
        if (hide) weak->hide();
        else weak->showMinimized();
    });
}

std::string tray_tooltip_shown(const View& view) { return view.tray ? view.tray->tip : std::string(); }
std::string tray_pixels_shown(const View& view) { return view.tray ? view.tray->pixels : std::string(); }

bool tray_icon_added(const View& view) { return view.tray && icon_shown(*view.tray); }

void remove_tray(View& view) {
    if (view.tray && view.tray->native) tray_remove(*view.tray->native);
#ifndef _WIN32
    if (view.tray && view.tray->icon) view.tray->icon->hide();
#endif
    view.tray.reset();
}
