/*
 * Converts between millimetres and 96-dpi pixels, and gives an A4 page's paper size, printable
 * area and page layout from its orientation and margins.
 */
#include "report/units.h"

#include <cmath>
#include <string>

#include <QtGui/QPageSize>

#include "report/error.h"

namespace virno::report {

double millimetresToPixels(double millimetres) {
    return millimetres * kScreenDpi / kMillimetresPerInch;
}

double pixelsToMillimetres(double pixels) {
    return pixels * kMillimetresPerInch / kScreenDpi;
}

int wholePixels(double millimetres) {
    // The tolerance keeps an exact fit (25.4 mm is 96 pixels) from losing a pixel to rounding.
    return static_cast<int>(std::floor(millimetresToPixels(millimetres) + 1e-9));
}

void PageSetup::setMargins(const Margins& margins) {
    for (double margin : {margins.left, margins.top, margins.right, margins.bottom})
        if (margin < 0) throw ReportError("a page margin cannot be negative");
    // Both pairs are measured against the short side whatever the orientation: top and bottom
    // margins of 100 mm each are refused even in portrait.
    if (margins.left + margins.right >= kA4ShortSide ||
        margins.top + margins.bottom >= kA4ShortSide)
        throw ReportError("the page margins leave no room to print");
    margins_ = margins;
}

double PageSetup::paperWidth() const {
    // Portrait is 210 wide by 297 high; landscape swaps the two.
    return orientation_ == Orientation::Portrait ? kA4ShortSide : kA4LongSide;
}

double PageSetup::paperHeight() const {
    return orientation_ == Orientation::Portrait ? kA4LongSide : kA4ShortSide;
}

int PageSetup::printableWidth() const {
    // With the default margins: 210 − 20 = 190 mm, and 190 × 96 / 25.4 ≈ 718.1, so 718 pixels.
    return wholePixels(paperWidth() - margins_.left - margins_.right);
}

int PageSetup::printableHeight() const {
    return wholePixels(paperHeight() - margins_.top - margins_.bottom);
}

QPageLayout PageSetup::pageLayout() const {
    // The margins go to Qt in millimetres as stored and unrounded, while the printable size above
    // is floored to whole pixels.
    return QPageLayout(
        QPageSize(QPageSize::A4),
        orientation_ == Orientation::Portrait ? QPageLayout::Portrait : QPageLayout::Landscape,
        QMarginsF(margins_.left, margins_.top, margins_.right, margins_.bottom),
        QPageLayout::Millimeter);
}

}  // namespace virno::report
