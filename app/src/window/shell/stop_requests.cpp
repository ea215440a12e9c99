#include "window/shell/stop_requests.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QSocketNotifier>

#include "sys/system_stops.h"

namespace {

// Sees each message a window of the program receives before the toolkit does.
class SessionEndFilter : public QAbstractNativeEventFilter {
public:
    explicit SessionEndFilter(std::function<void()> close_now) : close_now_(std::move(close_now)) {}
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override {
        if (type != "windows_generic_MSG" || !session_ending(message)) return false;
        close_now_();
        *result = 0;
        return true;
    }

private:
    std::function<void()> close_now_;
};

}  // namespace

struct StopRequests::Parts {
    std::unique_ptr<QSocketNotifier> signal_pipe;
    std::unique_ptr<SessionEndFilter> session_end;
};

StopRequests::StopRequests(std::optional<int> stop_pipe, std::function<void()> quit, std::function<void()> close_now)
    : parts_(std::make_unique<Parts>()) {
    if (stop_pipe) {
        const int fd = *stop_pipe;
        parts_->signal_pipe = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        QObject::connect(parts_->signal_pipe.get(), &QSocketNotifier::activated, [fd, quit = std::move(quit)] {
            drain_stop_signals(fd);
            quit();
        });
    }
    if (QCoreApplication* app = QCoreApplication::instance()) {
        parts_->session_end = std::make_unique<SessionEndFilter>(std::move(close_now));
        app->installNativeEventFilter(parts_->session_end.get());
    }
}

StopRequests::~StopRequests() {
    if (QCoreApplication* app = QCoreApplication::instance(); app && parts_->session_end)
        app->removeNativeEventFilter(parts_->session_end.get());
}
