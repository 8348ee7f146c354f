// Paints laid-out pages. Layouts are in 96-dpi pixels; the renderer scales positions to the
// paint device's resolution and lets fonts, given in points, scale by themselves.
#pragma once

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

    QPainter& painter_;
    qreal scaleX_;
    qreal scaleY_;
};

// Every page of the document on a paged device (a PDF writer, a printer), one device page per
// page, with the document's paper, orientation and margins. ReportError when the device cannot
// be painted on (a file that cannot be written, a printer that refuses).
void paintDocument(const Document& document, QPagedPaintDevice& device);

}  // namespace virno::report
