#pragma once
// The probe's page pictures: each drawn (the page area holds text and shapes, not one or two flat
// colours) and no two alike.

#include <QImage>
#include <QSet>
#include <QStringList>
#include <gtest/gtest.h>

#include <vector>

inline void expect_page_pictures_drawn(const QString& folder, const QStringList& pages) {
    std::vector<QImage> pictures;
    for (const QString& page : pages) {
        const QImage picture(folder + "/page-" + page + ".png");
        ASSERT_FALSE(picture.isNull()) << page.toStdString();
        QSet<QRgb> colours;
        for (int y = 0; y < picture.height(); y += 5)
            for (int x = 200; x < picture.width(); x += 5) colours.insert(picture.pixel(x, y));
        EXPECT_GT(colours.size(), 8) << page.toStdString();
        for (size_t i = 0; i < pictures.size(); ++i)
            EXPECT_NE(pictures[i], picture) << pages[static_cast<qsizetype>(i)].toStdString() << " and " << page.toStdString();
        pictures.push_back(picture);
    }
}
