#include "window/shared/chart_images.h"

#include <utility>

#include "window/shared/chart_painter.h"

QString ChartImageStore::publish(const QString& name, const QImage& image) {
    const std::lock_guard<std::mutex> hold(lock_);
    if (image.isNull()) {
        images_.erase(name);
        return {};
    }
    Entry& entry = images_[name];
    // A plain image has no drawing, so a later publish_drawings call with any drawing repaints
    // instead of reusing this image.
    entry.drawing.reset();
    // Generation 0 marks an entry made just now, which takes the image and a number;
    // next_generation_ starts at 1, so a stored entry never keeps 0.
    if (entry.generation == 0 || entry.image != image) {
        entry.image = image;
        entry.generation = next_generation_++;
    }
    return address(name, entry);
}

std::vector<QString> ChartImageStore::publish_drawings(const std::vector<Drawn>& pictures) {
    std::vector<QString> addresses(pictures.size());
    std::vector<QImage> canvases(pictures.size());
    std::vector<std::pair<const ChartDrawing*, QImage*>> jobs;
    std::vector<size_t> painted;
    {
        const std::lock_guard<std::mutex> hold(lock_);
        for (size_t i = 0; i < pictures.size(); ++i) {
            const Drawn& picture = pictures[i];
            const auto found = images_.find(picture.name);
            // A null drawing forgets the name and leaves that picture's address empty.
            if (!picture.drawing) {
                if (found != images_.end()) images_.erase(found);
                continue;
            }
            // Same drawing as last published: the address is reused and nothing is painted.
            if (found != images_.end() && found->second.drawing == *picture.drawing) {
                addresses[i] = address(picture.name, found->second);
                continue;
            }
            // Hands the replaced pixels over as the canvas; replay paints into them in place only
            // when the size and format match and no other QImage shares them.
            if (found != images_.end()) canvases[i] = std::move(found->second.spare);
            jobs.emplace_back(picture.drawing, &canvases[i]);
            painted.push_back(i);
        }
    }
    // Painted outside the lock: the provider never reads a canvas.
    paint_charts(jobs);
    // The entry is looked up again here, because the map may have changed while the lock was
    // released.
    const std::lock_guard<std::mutex> hold(lock_);
    for (const size_t i : painted) {
        const Drawn& picture = pictures[i];
        // A drawing with zero width or height paints a null image, which forgets the name.
        if (canvases[i].isNull()) {
            images_.erase(picture.name);
            continue;
        }
        Entry& entry = images_[picture.name];
        entry.drawing = *picture.drawing;
        // If the repaint gives the same pixels as before, the generation and address stay and the
        // fresh canvas becomes the spare; otherwise the old image becomes the spare.
        if (entry.generation == 0 || entry.image != canvases[i]) {
            entry.spare = std::move(entry.image);
            entry.image = std::move(canvases[i]);
            entry.generation = next_generation_++;
        } else {
            entry.spare = std::move(canvases[i]);
        }
        addresses[i] = address(picture.name, entry);
    }
    return addresses;
}

QString ChartImageStore::address(const QString& name, const Entry& entry) const {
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
    if (size) *size = image.size();
    return image;
}
