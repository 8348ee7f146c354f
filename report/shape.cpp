/*
 * Turns a shape into a placed line or box offset by its band's origin, and adds one-pixel rules to
 * bands.
 */
#include "report/shape.h"

#include "report/error.h"

namespace virno::report {

void Shape::setPenWidth(int width) {
    if (width < 1) throw ReportError("the pen of the shape \"" + name() + "\" is at least 1 wide");
    penWidth_ = width;
}

std::optional<PlacedItem> Shape::place(const PrintContext&, QPoint bandOrigin) const {
    PlacedItem placed;
    placed.name = name();
    placed.color = colour_;
    placed.penWidth = penWidth_;
    placed.source = this;
    const QRect rect = frame().rect().translated(bandOrigin);
    placed.rect = rect;
    switch (kind_) {
        case ShapeKind::HorizontalLine: {
            // The middle row, rounded down: top 10 and height 5 give y 12.
            const int y = rect.top() + rect.height() / 2;
            placed.kind = PlacedKind::Line;
            // The end is left plus width, one past QRect::right(): a frame 100 wide at 0 gives a
            // line from 0 to 100.
            placed.line = QLine(rect.left(), y, rect.left() + rect.width(), y);
            break;
        }
        case ShapeKind::VerticalLine: {
            const int x = rect.left() + rect.width() / 2;
            placed.kind = PlacedKind::Line;
            placed.line = QLine(x, rect.top(), x, rect.top() + rect.height());
            break;
        }
        case ShapeKind::Rectangle:
            placed.kind = PlacedKind::Box;
            break;
    }
    return placed;
}

Shape& addRule(Band& band, const std::string& name, int top) {
    auto& rule = band.add<Shape>(name);
    rule.setKind(ShapeKind::HorizontalLine);
    // The band's width is read once here; a later change of the band's width leaves the rule as it
    // is.
    rule.setFrame({0, top, band.width(), 1});
    return rule;
}

}  // namespace virno::report
