/*
 * Turns an image into a QIcon that holds one pixmap for each size in kIconSizes.
 */
#include "app/qt/Icons.h"

#include <algorithm>
#include <QImage>
#include <QPixmap>

namespace velmora::app {

QIcon IconOf(Image image) {
    QIcon icon;
    for (int size : kIconSizes) {
        const std::vector<uint32_t> pixels = RenderImage(image, size);
        QImage picture(size, size, QImage::Format_ARGB32);
        // The pixels of row y start at y*size; each row is copied into that row's scan line.
        for (int y = 0; y < size; ++y)
            std::copy_n(pixels.begin() + static_cast<ptrdiff_t>(y) * size, size,
                        reinterpret_cast<uint32_t*>(picture.scanLine(y)));
        icon.addPixmap(QPixmap::fromImage(picture));
    }
    return icon;
}

}   // namespace velmora::app
