#include "report/renderer.h"

#include <algorithm>
#include <cmath>

#include "report/error.h"
#include "report/units.h"

namespace virno::report {

int textFlags(const PlacedItem& item) {
    return static_cast<int>(item.alignment) | Qt::AlignTop | (item.wordWrap ? Qt::TextWordWrap : 0);
}

// A font sized in points takes the device's resolution; under the painter's scale it must take
// 96 dpi. A font sized in pixels is in report pixels already.
QFont fontInReportPixels(QFont font, double deviceDpiY) {
    if (font.pointSizeF() > 0) font.setPointSizeF(font.pointSizeF() * kScreenDpi / deviceDpiY);
    return font;
}

PageRenderer::PageRenderer(QPainter& painter)
    : painter_(painter),
      scaleX_(painter.device()->logicalDpiX() / kScreenDpi),
      scaleY_(painter.device()->logicalDpiY() / kScreenDpi),
      deviceDpiY_(painter.device()->logicalDpiY()) {}

void PageRenderer::paint(const Page& page) {
    painter_.save();
    painter_.scale(scaleX_, scaleY_);
    pen_.reset();
    brush_.reset();
    font_.reset();
    lastFill_.reset();
    for (const PlacedItem& item : page.items)
        paintItem(item);
    painter_.restore();
}

namespace {

// How far a text's ink may reach past the frame it is drawn in: a glyph's overhang beyond its
// advance and line (the frame clips the text only where its lines do not fit in it). Half the
// font's size is well over any overhang of a Latin font.
int inkReach(const QFont& font) {
    const qreal size =
        font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * kScreenDpi / kPointsPerInch;
    return static_cast<int>(std::ceil(size / 2));
}

// The area a line or a box may paint: its rectangle and half its pen on every side.
QRect strokedArea(const QRect& rect, int penWidth) {
    const int reach = std::max(1, penWidth);
    return rect.adjusted(-reach, -reach, reach, reach);
}

}  // namespace

void PageRenderer::paintItem(const PlacedItem& item) {
    switch (item.kind) {
        case PlacedKind::Text:
            paintText(item);
            break;
        case PlacedKind::Image:
            painter_.drawImage(QRectF(item.rect), item.image);
            markPainted(item.rect);
            break;
        case PlacedKind::Line:
            usePen(QPen(item.color, item.penWidth));
            painter_.drawLine(QLineF(item.line));
            markPainted(
                strokedArea(QRect(item.line.p1(), item.line.p2()).normalized(), item.penWidth));
            break;
        case PlacedKind::Box:
            usePen(QPen(item.color, item.penWidth));
            useBrush(Qt::NoBrush);
            painter_.drawRect(QRectF(item.rect));
            markPainted(strokedArea(item.rect, item.penWidth));
            break;
        case PlacedKind::Fill:
            paintFill(item.rect, item.background.value_or(Qt::white));
            break;
    }
}

// Texts were measured at 96 dpi, where a font's advances come out a few per cent narrower or
// wider than at a printer's resolution: painted at the device's resolution, a text sized to fit
// its frame would be cut off, and a wrapped one wrap elsewhere. So they are painted in report
// pixels, scaled up to the device, with the font at its size in report pixels.
void PageRenderer::paintText(const PlacedItem& item) {
    if (item.background && !showsOnlyTheLastFill(item.rect, *item.background)) {
        fill(item.rect, *item.background);
        markPainted(item.rect);
    }
    useFont(item.font);
    usePen(QPen(item.color));
    painter_.drawText(QRectF(item.rect), textFlags(item), item.text);
    const int reach = inkReach(item.font);
    markPainted(item.rect.adjusted(-reach, -reach, reach, reach));
}

void PageRenderer::paintFill(const QRect& rect, const QColor& colour) {
    fill(rect, colour);
    if (!lastFill_) lastFill_.emplace();
    lastFill_->rect = rect;
    lastFill_->colour = colour;
    lastFill_->paintedSince.clear();
}

// As QPainter::fillRect, which sets a pen and a brush for the fill and puts the ones before
// back: that would be four changes of state a fill.
void PageRenderer::fill(const QRect& rect, const QColor& colour) {
    usePen(Qt::NoPen);
    useBrush(colour);
    painter_.drawRect(QRectF(rect));
}

bool PageRenderer::showsOnlyTheLastFill(const QRect& rect, const QColor& colour) const {
    if (!lastFill_ || lastFill_->colour != colour || !lastFill_->rect.contains(rect)) return false;
    return std::none_of(lastFill_->paintedSince.begin(), lastFill_->paintedSince.end(),
                        [&](const QRect& painted) { return painted.intersects(rect); });
}

void PageRenderer::markPainted(const QRect& area) {
    if (lastFill_ && area.intersects(lastFill_->rect)) lastFill_->paintedSince.push_back(area);
}

void PageRenderer::usePen(const QPen& pen) {
    if (pen_ == pen) return;
    painter_.setPen(pen);
    pen_ = pen;
}

void PageRenderer::useBrush(const QBrush& brush) {
    if (brush_ == brush) return;
    painter_.setBrush(brush);
    brush_ = brush;
}

void PageRenderer::useFont(const QFont& font) {
    if (font_ == font) return;
    painter_.setFont(fontInReportPixels(font, deviceDpiY_));
    font_ = font;
}

PagePainter::PagePainter(QPagedPaintDevice& device) : device_(device) {}

void PagePainter::start(const DocumentInfo& document) {
    if (!device_.setPageLayout(document.pageSetup.pageLayout()))
        throw ReportError("the paint device refuses the report's page layout");
    if (!painter_.begin(&device_))
        throw ReportError("cannot start painting the report \"" + document.title.toStdString() +
                          "\" (the file or printer cannot be opened)");
    renderer_.emplace(painter_);
}

void PagePainter::paint(const DocumentInfo& document, const Page& page) {
    if (pages_ == 0)
        start(document);
    else if (!device_.newPage())
        throw ReportError("the paint device refuses a new page");
    renderer_->paint(page);
    ++pages_;
}

void PagePainter::finish() {
    if (pages_ == 0) throw ReportError("the report has no pages to print");
    if (!painter_.end()) throw ReportError("the report could not be finished on its device");
}

void paintDocument(const Document& document, QPagedPaintDevice& device) {
    PagePainter painter(device);
    for (const Page& page : document.pages)
        painter.paint(document, page);
    painter.finish();
}

}  // namespace virno::report
