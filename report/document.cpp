#include "report/document.h"

#include <algorithm>

#include "report/names.h"

namespace virno::report {

const PlacedItem* Page::findItem(const std::string& name) const {
    const auto found = std::ranges::find_if(
        items, [&](const PlacedItem& item) { return sameName(item.name, name); });
    return found == items.end() ? nullptr : &*found;
}

std::vector<PlacedBand> Page::bandsOf(BandKind kind) const {
    std::vector<PlacedBand> found;
    std::ranges::copy_if(bands, std::back_inserter(found),
                         [&](const PlacedBand& band) { return band.kind == kind; });
    return found;
}

}  // namespace virno::report
