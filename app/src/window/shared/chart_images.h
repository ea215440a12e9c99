#pragma once
// The pictures the window shows through image://charts/<name>/<generation>: the newest image
// per name, shared between the UI thread that publishes and the scene graph that loads.

#include <QImage>
#include <QQuickImageProvider>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "history/chart_drawing.h"

class ChartImageStore {
public:
    // Keeps the image under the name and returns the address that loads it. The generation in
    // the address changes only when the pixels differ, so an unchanged picture keeps its
    // address and its Image does not reload. A null image forgets the name and gives "".
    QString publish(const QString& name, const QImage& image);

    // A picture to publish from its drawing; no drawing forgets the name.
    struct Drawn {
        QString name;
        const ChartDrawing* drawing = nullptr;
    };
    // Publishes each picture as publish() does and returns the addresses in order. A drawing
    // equal to the one last published under its name keeps its address without painting; the
    // others are painted together, into the name's previous pixels when nothing else holds them.
    std::vector<QString> publish_drawings(const std::vector<Drawn>& pictures);
    // The newest image of the name; null for a name never published.
    QImage image(const QString& name) const;

private:
    struct Entry {
        QImage image;
        uint64_t generation = 0;
        std::optional<ChartDrawing> drawing;  // what `image` shows, when it was published drawn
        QImage spare;                         // the pixels it replaced, to paint the next into
    };
    QString address(const QString& name, const Entry& entry) const;
    mutable std::mutex lock_;
    std::map<QString, Entry> images_;
    uint64_t next_generation_ = 1;
};

// The provider the QML engine owns; the store outlives nothing it needs.
class ChartImageProvider : public QQuickImageProvider {
public:
    explicit ChartImageProvider(std::shared_ptr<const ChartImageStore> store);
    QImage requestImage(const QString& id, QSize* size, const QSize& requested_size) override;

private:
    std::shared_ptr<const ChartImageStore> store_;
};
