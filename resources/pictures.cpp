#include "resources/pictures.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace virno::resources {

namespace {
const QColor kBandBlue(0x00, 0x46, 0x8C);
const QColor kBandLight(0x1E, 0x64, 0xB4);
const QColor kDiscBlue(0x1E, 0x2D, 0x7F);
}  // namespace

QPixmap ErrorBackground(int width, int height) {
    QPixmap picture(width, height);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    // The band: a gentle gradient from top to bottom, lighter at the top.
    const QRect band(0, 0, std::min(kErrorBandWidth, width), height);
    QLinearGradient shade(band.topLeft(), band.bottomLeft());
    shade.setColorAt(0, kBandLight);
    shade.setColorAt(1, kBandBlue);
    painter.fillRect(band, shade);

    // The logotype: "VIRNO" in bold white letters, a thin rule and the line of business below.
    QFont logo("Arial");
    logo.setPixelSize(30);
    logo.setBold(true);
    logo.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    painter.setFont(logo);
    painter.setPen(Qt::white);
    const QRect word(band.left(), band.center().y() - 30, band.width(), 36);
    painter.drawText(word, Qt::AlignCenter, "VIRNO");
    painter.setPen(QPen(QColor(255, 255, 255, 170), 1));
    painter.drawLine(band.left() + 22, word.bottom() + 4, band.right() - 22, word.bottom() + 4);
    QFont small("Arial");
    small.setPixelSize(10);
    painter.setFont(small);
    painter.setPen(QColor(255, 255, 255, 220));
    painter.drawText(QRect(band.left(), word.bottom() + 8, band.width(), 14), Qt::AlignCenter,
                     "Sistemas Corporativos");

    // A thin frame, since the window has no border of its own.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(kBandBlue);
    painter.drawRect(0, 0, width - 1, height - 1);
    return picture;
}

QPixmap WarningIcon(int width, int height) {
    QPixmap picture(width, height);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);

    const qreal size = std::min(width, height) - 2;
    const QRectF disc((width - size) / 2, (height - size) / 2, size, size);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kDiscBlue);
    painter.drawEllipse(disc);

    // The exclamation mark: a tapering bar and a dot, in white.
    const qreal cx = disc.center().x();
    const qreal top = disc.top() + size * 0.18;
    const qreal barBottom = disc.top() + size * 0.62;
    QPainterPath bar;
    bar.moveTo(cx - size * 0.075, top);
    bar.lineTo(cx + size * 0.075, top);
    bar.lineTo(cx + size * 0.04, barBottom);
    bar.lineTo(cx - size * 0.04, barBottom);
    bar.closeSubpath();
    painter.setBrush(Qt::white);
    painter.drawPath(bar);
    const qreal dot = size * 0.13;
    painter.drawEllipse(QRectF(cx - dot / 2, disc.top() + size * 0.70, dot, dot));
    return picture;
}

}  // namespace virno::resources
