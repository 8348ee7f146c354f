// Lines drawn in a band: a horizontal rule across the middle of the frame, a vertical one down
// its middle, or a frame line around it.
#pragma once

#include <QtGui/QColor>

#include "report/band.h"
#include "report/item.h"

namespace virno::report {

enum class ShapeKind { HorizontalLine, VerticalLine, Rectangle };

class Shape : public Item {
  public:
    using Item::Item;

    ShapeKind kind() const { return kind_; }
    void setKind(ShapeKind kind) { kind_ = kind; }
    int penWidth() const { return penWidth_; }
    void setPenWidth(int width);
    const QColor& colour() const { return colour_; }
    void setColour(const QColor& colour) { colour_ = colour; }

    std::optional<PlacedItem> place(const PrintContext& context, QPoint bandOrigin) const override;

  private:
    ShapeKind kind_ = ShapeKind::HorizontalLine;
    int penWidth_ = 1;
    QColor colour_ = Qt::black;
};

// A horizontal rule of one pixel across the whole band at `top`, owned by the band.
Shape& addRule(Band& band, const std::string& name, int top);

}  // namespace virno::report
