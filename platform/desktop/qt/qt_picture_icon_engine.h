// A small picture drawn pixel for pixel: at its own size where it fits, and
// at a scale factor of 2 or more blown up whole, by the largest whole factor
// the scale allows, never smoothed into a blur nor stretched to fill a
// larger slot (a menu's 16-pixel place holds a 12-pixel ball as it is).
#pragma once

#include <QIconEngine>
#include <QImage>
#include <QPixmap>

#include <array>

class KQtPictureIconEngine : public QIconEngine {
public:
    explicit KQtPictureIconEngine(QImage picture);

    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override;
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QIconEngine* clone() const override;
    QString key() const override;
    bool isNull() override;

private:
    // The picture blown up `factor` times, as `mode` shows it; made once each.
    const QPixmap& At(int factor, QIcon::Mode mode);

    static constexpr int kLargestFactor = 4;
    QImage m_picture;
    std::array<std::array<QPixmap, 4>, kLargestFactor> m_made; // [factor - 1][mode]
};
