/*
 * Draws a small picture as an icon by repeating its pixels a whole number of times. Painting goes
 * through scaledPixmap, which picks the factor, takes the enlarged picture from a cache filled on
 * demand, and smooths only to shrink it into a smaller slot. Each pixmap carries a device pixel
 * ratio, from which paint finds its logical size to centre it.
 */
#include "platform/desktop/qt/qt_picture_icon_engine.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// The largest whole factor at or below `scale` at which `picture` still fits
// in `size` device-independent pixels drawn at `scale`; 1 when none does.
int FactorFor(const QSize& picture, const QSize& size, qreal scale, int largest) {
    // The 0.01 lets a scale of 1.995 count as 2, while 1.5 still gives 1.
    int factor = std::clamp(static_cast<int>(std::floor(scale + 0.01)), 1, largest);
    const QSize room = size * scale;
    // A 20-pixel picture in a 16-pixel slot at scale 2 would need 40 of 32 pixels, so the factor
    // falls to 1.
    while (factor > 1 &&
           (picture.width() * factor > room.width() || picture.height() * factor > room.height())) {
        --factor;
    }
    return factor;
}

} // namespace

KQtPictureIconEngine::KQtPictureIconEngine(QImage picture) : m_picture(std::move(picture)) {}

QSize KQtPictureIconEngine::actualSize(const QSize& size, QIcon::Mode, QIcon::State) {
    return m_picture.size().boundedTo(size);
}

QPixmap KQtPictureIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) {
    return scaledPixmap(size, mode, state, 1.0);
}

QPixmap KQtPictureIconEngine::scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State,
                                           qreal scale) {
    if (m_picture.isNull() || size.isEmpty()) {
        return QPixmap();
    }
    const int factor = FactorFor(m_picture.size(), size, scale, kLargestFactor);
    const QPixmap& made = At(factor, mode);
    if (m_picture.width() <= size.width() && m_picture.height() <= size.height()) {
        return made;
    }
    // Only a slot smaller than the picture itself shrinks it.
    QPixmap fitted = made.scaled(size * scale, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    fitted.setDevicePixelRatio(scale);
    return fitted;
}

void KQtPictureIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
                                 QIcon::State state) {
    const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QPixmap drawn = scaledPixmap(rect.size(), mode, state, scale);
    if (drawn.isNull()) {
        return;
    }
    // Pixmap sizes are in device pixels: 24 pixels at a ratio of 2 take 12 units of the rectangle.
    const QSize logical = (QSizeF(drawn.size()) / drawn.devicePixelRatio()).toSize();
    QRect at(QPoint(), logical);
    at.moveCenter(rect.center());
    painter->drawPixmap(at.topLeft(), drawn);
}

QIconEngine* KQtPictureIconEngine::clone() const {
    // The clone starts with an empty cache and makes its own pixmaps.
    return new KQtPictureIconEngine(m_picture);
}

QString KQtPictureIconEngine::key() const {
    return QStringLiteral("KQtPictureIconEngine");
}

bool KQtPictureIconEngine::isNull() {
    return m_picture.isNull();
}

const QPixmap& KQtPictureIconEngine::At(int factor, QIcon::Mode mode) {
    // A null pixmap marks a factor and mode not made yet. The factor must lie from 1 to
    // kLargestFactor, which FactorFor ensures.
    QPixmap& made = m_made[static_cast<std::size_t>(factor - 1)][static_cast<std::size_t>(mode)];
    if (made.isNull()) {
        QPixmap pixels = QPixmap::fromImage(
            factor == 1 ? m_picture
                        : m_picture.scaled(m_picture.size() * factor, Qt::IgnoreAspectRatio,
                                           Qt::FastTransformation));
        if (mode != QIcon::Normal) {
            // Greyed or highlighted as the style shows any icon in that mode.
            QStyleOption option;
            option.palette = QApplication::palette();
            pixels = QApplication::style()->generatedIconPixmap(mode, pixels, &option);
        }
        // Set after the style's step, which may return a new pixmap. The ratio is the factor, so
        // enlarging adds pixels but leaves the logical size alone.
        pixels.setDevicePixelRatio(factor);
        made = std::move(pixels);
    }
    return made;
}
