#include "report/renderer.h"

#include "report/error.h"
#include "report/units.h"

namespace virno::report {

PageRenderer::PageRenderer(QPainter& painter)
    : painter_(painter),
      scaleX_(painter.device()->logicalDpiX() / kScreenDpi),
      scaleY_(painter.device()->logicalDpiY() / kScreenDpi) {}

QRectF PageRenderer::toDevice(const QRect& rect) const {
    return QRectF(rect.x() * scaleX_, rect.y() * scaleY_, rect.width() * scaleX_,
                  rect.height() * scaleY_);
}

QPointF PageRenderer::toDevice(QPoint point) const {
    return QPointF(point.x() * scaleX_, point.y() * scaleY_);
}

void PageRenderer::paint(const Page& page) {
    for (const PlacedItem& item : page.items) {
        painter_.save();
        paintItem(item);
        painter_.restore();
    }
}

void PageRenderer::paintItem(const PlacedItem& item) {
    const QPen pen(item.color, item.penWidth * scaleX_);
    switch (item.kind) {
        case PlacedKind::Text:
            paintText(item);
            break;
        case PlacedKind::Image:
            painter_.drawImage(toDevice(item.rect), item.image);
            break;
        case PlacedKind::Line:
            painter_.setPen(pen);
            painter_.drawLine(toDevice(item.line.p1()), toDevice(item.line.p2()));
            break;
        case PlacedKind::Box:
            painter_.setPen(pen);
            painter_.setBrush(Qt::NoBrush);
            painter_.drawRect(toDevice(item.rect));
            break;
        case PlacedKind::Fill:
            painter_.fillRect(toDevice(item.rect), item.background.value_or(Qt::white));
            break;
    }
}

// Texts were measured at 96 dpi, where a font's advances come out a few per cent narrower or
// wider than at a printer's resolution: painted at the device's resolution, a text sized to fit
// its frame would be cut off, and a wrapped one wrap elsewhere. So they are painted in report
// pixels, scaled up to the device, with the font at its size in report pixels.
void PageRenderer::paintText(const PlacedItem& item) {
    if (item.background) painter_.fillRect(toDevice(item.rect), *item.background);
    painter_.scale(scaleX_, scaleY_);
    painter_.setFont(inReportPixels(item.font));
    painter_.setPen(item.color);
    const int flags =
        static_cast<int>(item.alignment) | Qt::AlignTop | (item.wordWrap ? Qt::TextWordWrap : 0);
    painter_.drawText(QRectF(item.rect), flags, item.text);
}

// A font sized in points takes the device's resolution; under the painter's scale it must take
// 96 dpi. A font sized in pixels is in report pixels already.
QFont PageRenderer::inReportPixels(QFont font) const {
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * kScreenDpi / painter_.device()->logicalDpiY());
    return font;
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
