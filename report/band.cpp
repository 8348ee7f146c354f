#include "report/band.h"

#include <algorithm>

#include "report/document.h"
#include "report/error.h"
#include "report/names.h"
#include "report/report.h"

namespace virno::report {

Band::Band(const Report& report, BandKind kind, std::string name, int height)
    : report_(report), kind_(kind), name_(std::move(name)), height_(0) {
    setHeight(height);
}

void Band::setHeight(int height) {
    if (height < 0) throw ReportError("the band \"" + name_ + "\" cannot have a negative height");
    height_ = height;
}

int Band::width() const {
    return report_.bandWidth();
}

void Band::remove(const Item& item) {
    const auto found = std::ranges::find_if(
        items_, [&](const std::unique_ptr<Item>& own) { return own.get() == &item; });
    if (found == items_.end())
        throw ReportError("the item \"" + item.name() + "\" is not in the band \"" + name_ + "\"");
    items_.erase(found);
}

Item* Band::findItem(const std::string& name) const {
    const auto found = std::ranges::find_if(
        items_, [&](const std::unique_ptr<Item>& item) { return sameName(item->name(), name); });
    return found == items_.end() ? nullptr : found->get();
}

int Band::printedHeight(const PrintContext& context) const {
    int height = height_;
    for (const auto& item : items_) {
        if (!item->enabled()) continue;
        const int growth = item->neededBottom(context) - item->frame().bottom();
        height = std::max(height, height_ + growth);
    }
    return height;
}

namespace {
PlacedItem bandLine(const std::string& name, const BandFrame& frame, QLine line) {
    PlacedItem placed;
    placed.kind = PlacedKind::Line;
    placed.name = name;
    placed.line = line;
    placed.rect = QRect(line.p1(), line.p2()).normalized();
    placed.color = frame.colour;
    placed.penWidth = frame.width;
    return placed;
}
}  // namespace

void Band::place(const PrintContext& context, int top, int height, int row, Page& page) const {
    page.bands.push_back(PlacedBand{name_, kind_, top, height, row});
    const QRect area(0, top, context.bandWidth, height);
    if (background_) {
        PlacedItem fill;
        fill.kind = PlacedKind::Fill;
        fill.name = name_;
        fill.rect = area;
        fill.background = *background_;
        page.items.push_back(fill);
    }
    const int right = area.left() + area.width();
    const int bottom = area.top() + area.height();
    if (frame_.top) page.items.push_back(bandLine(name_, frame_, QLine(0, top, right, top)));
    if (frame_.bottom)
        page.items.push_back(bandLine(name_, frame_, QLine(0, bottom, right, bottom)));
    if (frame_.left) page.items.push_back(bandLine(name_, frame_, QLine(0, top, 0, bottom)));
    if (frame_.right)
        page.items.push_back(bandLine(name_, frame_, QLine(right, top, right, bottom)));
    for (const auto& item : items_) {
        if (!item->enabled()) continue;
        if (auto placed = item->place(context, QPoint(0, top)))
            page.items.push_back(std::move(*placed));
    }
}

}  // namespace virno::report
