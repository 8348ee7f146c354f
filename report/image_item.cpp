#include "report/image_item.h"

namespace virno::report {

std::optional<PlacedItem> ImageItem::place(const PrintContext&, QPoint bandOrigin) const {
    if (picture_.isNull()) return std::nullopt;
    PlacedItem placed;
    placed.kind = PlacedKind::Image;
    placed.name = name();
    placed.rect = frame().rect().translated(bandOrigin);
    placed.image = picture_;
    placed.source = this;
    return placed;
}

}  // namespace virno::report
