// Paints laid-out pages. Layouts are in 96-dpi pixels; the renderer scales positions to the
// paint device's resolution and lets fonts, given in points, scale by themselves.
#pragma once

#include <optional>

#include <QtGui/QPagedPaintDevice>
#include <QtGui/QPainter>

#include "report/document.h"

namespace virno::report {

class PageRenderer {
  public:
    explicit PageRenderer(QPainter& painter);

    void paint(const Page& page);

  private:
    QRectF toDevice(const QRect& rect) const;
    QPointF toDevice(QPoint point) const;
    void paintItem(const PlacedItem& item);
    void paintText(const PlacedItem& item);
    QFont inReportPixels(QFont font) const;

    QPainter& painter_;
    qreal scaleX_;
    qreal scaleY_;
};

// Paints pages one at a time, as they come, on a paged device (a PDF writer, a printer): one
// device page per page, with the paper, orientation and margins of the document they belong to.
// Painting starts with the first page, so a device that gets no page is never started.
class PagePainter {
  public:
    explicit PagePainter(QPagedPaintDevice& device);

    // ReportError when the device refuses the page layout, cannot be painted on (a file that
    // cannot be written, a printer that refuses) or refuses a new page.
    void paint(const DocumentInfo& document, const Page& page);
    // Completes the output; ReportError when no page was painted or the device cannot finish.
    void finish();

    int pageCount() const { return pages_; }

  private:
    void start(const DocumentInfo& document);

    QPagedPaintDevice& device_;
    QPainter painter_;
    std::optional<PageRenderer> renderer_;
    int pages_ = 0;
};

// Every page of the document on a paged device, as PagePainter paints them. ReportError when
// the document has no pages, and as PagePainter.
void paintDocument(const Document& document, QPagedPaintDevice& device);

}  // namespace virno::report
