// A report laid out: its pages, each with the bands it holds and every item at its place. It
// is what the outputs (PDF, printer, preview) paint, and what tests read without painting.
#pragma once

#include <string>
#include <vector>

#include <QtCore/QString>

#include "report/band.h"
#include "report/placed_item.h"
#include "report/units.h"

namespace virno::report {

struct PlacedBand {
    std::string name;
    BandKind kind = BandKind::Detail;
    int top = 0;
    int height = 0;
    int row = 0;  // the data row (from 1) a detail band printed; 0 for other bands
};

struct Page {
    int number = 1;
    std::vector<PlacedBand> bands;
    std::vector<PlacedItem> items;

    // The first item of that name (case-insensitive); null when none.
    const PlacedItem* findItem(const std::string& name) const;
    std::vector<PlacedBand> bandsOf(BandKind kind) const;
};

// What every page of a laid-out report shares, fixed before its first page is laid out.
struct DocumentInfo {
    QString title;
    PageSetup pageSetup;
};

struct Document : DocumentInfo {
    std::vector<Page> pages;

    int pageCount() const { return static_cast<int>(pages.size()); }
};

}  // namespace virno::report
