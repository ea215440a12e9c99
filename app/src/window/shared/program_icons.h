#pragma once
// The program icons the rows show, served to QML as image://icons/<lower-cased path> (the path
// percent-encoded in the address). The store is shared by the whole program, so any thread may
// read it while the UI thread adds to it.

#include <QQuickImageProvider>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

// Keeps the icon (RGBA pixels, rows from the top) under a program key and gives its address;
// an empty address when the pixels do not fill width × height.
QString keep_program_icon(const std::string& key, const std::vector<uint8_t>& rgba, uint32_t width, uint32_t height);

// The "icons" image provider over the kept icons; an unknown key gives an empty image.
class ProgramIconProvider : public QQuickImageProvider {
public:
    ProgramIconProvider();
    QImage requestImage(const QString& id, QSize* size, const QSize& requested_size) override;
};
