#include "window/chart_images.h"

QString ChartImageStore::publish(const QString& name, const QImage& image) {
    const std::lock_guard<std::mutex> hold(lock_);
    // A null image removes the name and gives an empty address, so later requests for that name
    // get a null QImage.
    if (image.isNull()) {
        images_.erase(name);
        return {};
    }
    Entry& entry = images_[name];
    // Generation 0 marks an entry that has never had one; such an entry, or one whose image
    // differs, takes the next number. An equal image keeps its old address, so nothing reloads.
    if (entry.generation == 0 || entry.image != image) {
        entry.image = image;
        entry.generation = next_generation_++;
    }
    return QStringLiteral("image://charts/%1/%2").arg(name).arg(entry.generation);
}

QImage ChartImageStore::image(const QString& name) const {
    const std::lock_guard<std::mutex> hold(lock_);
    const auto found = images_.find(name);
    return found == images_.end() ? QImage() : found->second.image;
}

ChartImageProvider::ChartImageProvider(std::shared_ptr<const ChartImageStore> store)
    : QQuickImageProvider(QQuickImageProvider::Image), store_(std::move(store)) {}

QImage ChartImageProvider::requestImage(const QString& id, QSize* size, const QSize&) {
    // "<name>/<generation>": the generation only makes the address new.
    const QImage image = store_->image(id.section(QLatin1Char('/'), 0, 0));
    // The requested size is ignored; the stored image is returned at its own size.
    if (size) *size = image.size();
    return image;
}
