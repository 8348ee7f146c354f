// Paints laid-out pages. Layouts are in 96-dpi pixels; the renderer scales the painter to the
// paint device's resolution once a page and paints every item of the page in report pixels.
#pragma once

#include <optional>
#include <vector>

#include <QtGui/QPagedPaintDevice>
#include <QtGui/QPainter>

#include "report/document.h"

namespace virno::report {

// A text is drawn in report pixels under the painter's scale to the device: with these flags of
// QPainter::drawText, and its font (sized in points or pixels) sized for that scale on a device
// of `deviceDpiY` dots per inch.
int textFlags(const PlacedItem& item);
QFont fontInReportPixels(QFont font, double deviceDpiY);

class PageRenderer {
  public:
    explicit PageRenderer(QPainter& painter);

    // Paints the page's items in their order and leaves the painter as it found it. The scale
    // is set once for the page, and a pen, brush or font only where an item needs another than
    // the one set: on a PDF writer each change of the painter's state costs a new graphics
    // state in the file, which per item would outweigh the item itself.
    void paint(const Page& page);

  private:
    void paintItem(const PlacedItem& item);
    void paintText(const PlacedItem& item);
    void paintFill(const QRect& rect, const QColor& colour);
    void fill(const QRect& rect, const QColor& colour);
    bool showsOnlyTheLastFill(const QRect& rect, const QColor& colour) const;
    void markPainted(const QRect& area);
    void usePen(const QPen& pen);
    void useBrush(const QBrush& brush);
    void useFont(const QFont& font);

    QPainter& painter_;
    qreal scaleX_;
    qreal scaleY_;
    qreal deviceDpiY_;
    // What this page has set on the painter; none at the start of a page. The font is the
    // item's, before it is sized for the scale.
    std::optional<QPen> pen_;
    std::optional<QBrush> brush_;
    std::optional<QFont> font_;
    // The last fill of the page (a band's background) and the areas painted over it since. A
    // text's background of that colour inside it, clear of those areas, would paint nothing
    // but the fill again; it is left out, and with it the change of pen to paint it and back.
    struct LastFill {
        QRect rect;
        QColor colour;
        std::vector<QRect> paintedSince;
    };
    std::optional<LastFill> lastFill_;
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
