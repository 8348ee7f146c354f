/*
 * Sizes a text item's frame to its text and places the item. All sizing goes through sizedRect;
 * place fetches the text once and uses it for both the rect and the placed text.
 */
#include "report/text_item.h"

#include <algorithm>

#include "report/error.h"
#include "report/text_metrics.h"

namespace virno::report {

namespace {
// The left edge of a span of `width` placed by `alignment` against an edge, a centre or the
// other edge of the span [left, left + room).
int alignedLeft(Qt::Alignment alignment, int left, int room, int width) {
    // With left 10, room 100 and width 30, right alignment gives 80 and centring gives 45.
    if (alignment & Qt::AlignRight) return left + room - width;
    if (alignment & Qt::AlignHCenter) return left + (room - width) / 2;
    return left;
}
}  // namespace

void TextItem::setAlignment(Qt::Alignment alignment) {
    // No horizontal flag, or more than one, throws; vertical flags are dropped.
    const Qt::Alignment horizontal = alignment & Qt::AlignHorizontal_Mask;
    if (horizontal != Qt::AlignLeft && horizontal != Qt::AlignHCenter &&
        horizontal != Qt::AlignRight)
        throw ReportError("the text of \"" + name() + "\" aligns left, centre or right");
    alignment_ = horizontal;
}

QRect TextItem::sizedRect(const PrintContext& context, const QString& text) const {
    QRect rect = frame().rect();
    const QFont printFont = font(context);
    if (autoSize_) {
        // Word wrap wraps at the band's width, not the frame's.
        const QSize size = measureText(printFont, text, wordWrap_ ? context.bandWidth : 0);
        // A right-aligned frame at 10, 100 wide, with text 30 wide, gets a left of 80 and keeps
        // its right edge.
        rect.setLeft(alignedLeft(alignment_, frame().left, frame().width, size.width()));
        rect.setSize(size);
    } else if (wordWrap_ && autoStretch_) {
        const int textHeight = measureText(printFont, text, frame().width).height();
        // Stretching only grows the frame, never shrinks it.
        rect.setHeight(std::max(frame().height, textHeight));
    }
    // Runs after sizing and overrides any left set above.
    if (alignToBand_) rect.moveLeft(alignedLeft(alignment_, 0, context.bandWidth, rect.width()));
    return rect;
}

QRect TextItem::printedRect(const PrintContext& context) const {
    return sizedRect(context, text(context));
}

int TextItem::neededBottom(const PrintContext& context) const {
    if (!autoStretch_) return frame().bottom();
    // QRect::bottom() is the last row inside the rect, hence the added one.
    return std::max(frame().bottom(), printedRect(context).bottom() + 1);
}

std::optional<PlacedItem> TextItem::place(const PrintContext& context, QPoint bandOrigin) const {
    PlacedItem placed;
    placed.kind = PlacedKind::Text;
    placed.name = name();
    placed.text = text(context);
    placed.rect = sizedRect(context, placed.text).translated(bandOrigin);
    placed.font = reportFont(font(context));
    placed.alignment = alignment_;
    placed.wordWrap = wordWrap_;
    placed.color = textColour_;
    // Only an opaque item carries its background colour.
    if (!transparent_) placed.background = background_;
    placed.source = this;
    return placed;
}

}  // namespace virno::report
