#include "platform/desktop/qt/qt_images.h"

#include <QApplication>
#include <QBuffer>
#include <QImageReader>
#include <QPixmap>
#include <QStyle>

#include <cstring>

namespace {

QStyle::StandardPixmap SystemIconPixmap(WORD id) {
    switch (id) {
    case 32513: // IDI_HAND
        return QStyle::SP_MessageBoxCritical;
    case 32514: // IDI_QUESTION
        return QStyle::SP_MessageBoxQuestion;
    case 32515: // IDI_EXCLAMATION
        return QStyle::SP_MessageBoxWarning;
    case 32516: // IDI_ASTERISK, IDI_INFORMATION
        return QStyle::SP_MessageBoxInformation;
    default: // IDI_APPLICATION, IDI_WINLOGO
        return QStyle::SP_DesktopIcon;
    }
}

} // namespace

QImage KQtImage(const KImage& image) {
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<std::size_t>(image.width) * image.height) {
        return QImage();
    }
    QImage out(image.width, image.height, QImage::Format_ARGB32);
    for (int y = 0; y < image.height; ++y) {
        std::memcpy(out.scanLine(y),
                    image.pixels.data() + static_cast<std::size_t>(y) * image.width,
                    static_cast<std::size_t>(image.width) * sizeof(std::uint32_t));
    }
    return out;
}

QIcon KQtBitmapIcon(HBITMAP bitmap) {
    const KImage* image = kgdi::BitmapImage(bitmap);
    if (!image) {
        return QIcon();
    }
    const QImage pixels = KQtImage(*image);
    if (pixels.isNull()) {
        return QIcon();
    }
    // The small pictures are drawn pixel for pixel: at a scale factor of 2 or
    // more they are blown up whole, never smoothed into a blur.
    QIcon icon(QPixmap::fromImage(pixels));
    for (int factor : {2, 3, 4}) {
        icon.addPixmap(QPixmap::fromImage(
            pixels.scaled(pixels.size() * factor, Qt::IgnoreAspectRatio, Qt::FastTransformation)));
    }
    return icon;
}

QIcon KQtIcon(HICON icon) {
    const KIconInfo* info = kgdi::IconInfo(icon);
    if (!info) {
        return QIcon();
    }
    if (info->systemIcon != 0) {
        return QApplication::style()->standardIcon(SystemIconPixmap(info->systemIcon));
    }
    if (info->fileBytes && info->fileSize > 0) {
        // Every size the file holds, so that the icon stays crisp where it is
        // drawn larger (a scale factor of 2).
        QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(info->fileBytes),
                                                   static_cast<qsizetype>(info->fileSize));
        QBuffer buffer(&bytes);
        QImageReader reader(&buffer, "ICO");
        QIcon sizes;
        for (int i = 0; i < reader.imageCount(); ++i) {
            if (reader.jumpToImage(i)) {
                const QImage one = reader.read();
                if (!one.isNull()) {
                    sizes.addPixmap(QPixmap::fromImage(one));
                }
            }
        }
        if (!sizes.isNull()) {
            return sizes;
        }
    }
    const QImage pixels = KQtImage(info->image);
    return pixels.isNull() ? QIcon() : QIcon(QPixmap::fromImage(pixels));
}
