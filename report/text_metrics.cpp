#include "report/text_metrics.h"

#include <cmath>

#include <QtCore/QHash>
#include <QtGui/QFontMetricsF>
#include <QtGui/QImage>

#include "report/units.h"

namespace virno::report {

namespace {
// A paint device of exactly 96 dpi: font metrics follow its resolution, not the screen's.
const QImage& screenUnitsDevice() {
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        const int dotsPerMetre = static_cast<int>(std::lround(kScreenDpi / 0.0254));
        image.setDotsPerMeterX(dotsPerMetre);
        image.setDotsPerMeterY(dotsPerMetre);
        return image;
    }();
    return device;
}
}  // namespace

QFont reportFont(QFont font) {
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

namespace {

QSize measured(const QFont& font, const QString& text, int wrapWidth) {
    const QFontMetricsF metrics(reportFont(font), &screenUnitsDevice());
    constexpr qreal kUnbounded = 1e6;
    const QRectF bounds(0, 0, wrapWidth > 0 ? wrapWidth : kUnbounded, kUnbounded);
    const int flags = Qt::AlignLeft | Qt::AlignTop | (wrapWidth > 0 ? Qt::TextWordWrap : 0);
    const QRectF used = metrics.boundingRect(bounds, flags, text);
    return {static_cast<int>(std::ceil(used.width())), static_cast<int>(std::ceil(used.height()))};
}

// Enough for the texts a page header and footer measure on every page.
constexpr qsizetype kMeasuredKept = 256;

}  // namespace

// A layout measures the same few texts on every page (a footer's captions, the title): the
// sizes measured last are kept, by font, width and text. Reports are laid out on the GUI
// thread only.
QSize measureText(const QFont& font, const QString& text, int wrapWidth) {
    static QHash<QString, QSize> kept;
    const QString key = font.key() + QChar(0) + QString::number(wrapWidth) + QChar(0) + text;
    if (const auto found = kept.constFind(key); found != kept.constEnd()) return *found;
    if (kept.size() >= kMeasuredKept) kept.clear();
    return *kept.insert(key, measured(font, text, wrapWidth));
}

}  // namespace virno::report
