#include "window/shared/program_icons.h"

#include <QHash>
#include <QUrl>

#include <mutex>

namespace {

struct IconStore {
    std::mutex lock;
    QHash<QString, QImage> images;  // by the path as written in the address
};

IconStore& icon_store() {
    static IconStore store;
    return store;
}

}  // namespace

QString keep_program_icon(const std::string& key, const std::vector<uint8_t>& rgba, uint32_t width, uint32_t height) {
    // Four bytes per pixel: a 16 × 16 icon needs exactly 1024 bytes, and any other size gives an
    // empty address.
    if (width == 0 || height == 0 || rgba.size() != static_cast<size_t>(width) * height * 4) return {};
    // This image reads rgba's buffer in place, so the stored copy below is what outlives rgba.
    QImage image(rgba.data(), static_cast<int>(width), static_cast<int>(height), static_cast<int>(width * 4),
                 QImage::Format_RGBA8888);
    const QString path = QString::fromStdString(key);
    {
        IconStore& store = icon_store();
        std::lock_guard hold(store.lock);
        store.images.insert(path, image.copy());  // the copy owns its pixels
    }
    return QStringLiteral("image://icons/") + QString::fromLatin1(QUrl::toPercentEncoding(path));
}

ProgramIconProvider::ProgramIconProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

QImage ProgramIconProvider::requestImage(const QString& id, QSize* size, const QSize& requested_size) {
    QImage image;
    {
        IconStore& store = icon_store();
        std::lock_guard hold(store.lock);
        image = store.images.value(QUrl::fromPercentEncoding(id.toUtf8()));
    }
    // An unknown key yields a null image, which is returned unscaled with size set to 0 × 0.
    if (!image.isNull() && requested_size.isValid())
        image = image.scaled(requested_size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (size) *size = image.size();
    return image;
}
