// What a laid-out page holds: texts, pictures, lines, boxes and fills at their places on the
// page, in pixels from the top-left corner of the printable area. Painting needs nothing else.
#pragma once

#include <optional>
#include <string>

#include <QtCore/QLine>
#include <QtCore/QRect>
#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QImage>

namespace virno::report {

class Item;

enum class PlacedKind { Text, Image, Line, Box, Fill };

struct PlacedItem {
    PlacedKind kind = PlacedKind::Text;
    std::string name;  // the item's, or the band's for its background and frame lines
    QRect rect;        // text, picture (stretched to it), box or fill
    QLine line;        // a line's ends
    QString text;
    QFont font;
    Qt::Alignment alignment = Qt::AlignLeft;
    bool wordWrap = false;
    QColor color = Qt::black;          // the text, line or box colour
    std::optional<QColor> background;  // behind a text; the colour of a fill
    int penWidth = 1;
    QImage image;
    const Item* source = nullptr;  // null for a band's own background and frame
};

}  // namespace virno::report
