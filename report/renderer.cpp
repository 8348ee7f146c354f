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

void PageRenderer::paintText(const PlacedItem& item) {
    const QRectF rect = toDevice(item.rect);
    if (item.background) painter_.fillRect(rect, *item.background);
    painter_.setFont(item.font);
    painter_.setPen(item.color);
    const int flags =
        static_cast<int>(item.alignment) | Qt::AlignTop | (item.wordWrap ? Qt::TextWordWrap : 0);
    painter_.drawText(rect, flags, item.text);
}

void paintDocument(const Document& document, QPagedPaintDevice& device) {
    if (document.pages.empty()) throw ReportError("the report has no pages to print");
    if (!device.setPageLayout(document.pageSetup.pageLayout()))
        throw ReportError("the paint device refuses the report's page layout");
    QPainter painter;
    if (!painter.begin(&device))
        throw ReportError("cannot start painting the report \"" + document.title.toStdString() +
                          "\" (the file or printer cannot be opened)");
    PageRenderer renderer(painter);
    for (const Page& page : document.pages) {
        if (page.number > 1 && !device.newPage()) {
            painter.end();
            throw ReportError("the paint device refuses a new page");
        }
        renderer.paint(page);
    }
    if (!painter.end()) throw ReportError("the report could not be finished on its device");
}

}  // namespace virno::report
