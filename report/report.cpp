/*
 * Owns a report's bands in the order they were added and finds bands and their items by name,
 * comparing names with sameName.
 */
#include "report/report.h"

#include <algorithm>

#include "report/error.h"
#include "report/names.h"

namespace virno::report {

Report::Report(std::string name) : name_(std::move(name)), font_(QStringLiteral("Arial"), 10) {}

Report::~Report() = default;

Band& Report::addBand(BandKind kind, std::string name, int height) {
    // Checked before the band is made, so a duplicate name throws and bands_ stays unchanged.
    if (findBand(name)) throw ReportError("the report already has a band \"" + name + "\"");
    bands_.push_back(std::make_unique<Band>(*this, kind, std::move(name), height));
    return *bands_.back();
}

Band* Report::findBand(const std::string& name) const {
    const auto found = std::ranges::find_if(
        bands_, [&](const std::unique_ptr<Band>& band) { return sameName(band->name(), name); });
    return found == bands_.end() ? nullptr : found->get();
}

Band& Report::band(const std::string& name) const {
    if (Band* found = findBand(name)) return *found;
    throw ReportError("the report has no band \"" + name + "\"");
}

Item* Report::findItem(const std::string& name) const {
    // The first band, in the order added, that holds an item of that name wins.
    for (const auto& band : bands_)
        if (Item* item = band->findItem(name)) return item;
    return nullptr;
}

}  // namespace virno::report
