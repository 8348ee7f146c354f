/*
 * Decides whether a taken picture matches the approved one. ComparePictures counts pixels where
 * any ARGB channel moved beyond kChannelTolerance and grows a bounding rectangle around them;
 * PictureDifference turns that count into a share, a verdict and a one-line report. Different
 * sizes end the comparison at once: no pixel is compared, the share is 1 and the verdict fails.
 */
#include "host/picture_check.h"

#include <QImage>
#include <cstdlib>

namespace virno::host {

namespace {

bool channelsDiffer(QRgb a, QRgb b) {
    // A channel differs only when it moves by more than the tolerance: red 100 against 148 is a
    // move of 48 and passes, against 149 the pixel counts as differing.
    return std::abs(qRed(a) - qRed(b)) > kChannelTolerance ||
           std::abs(qGreen(a) - qGreen(b)) > kChannelTolerance ||
           std::abs(qBlue(a) - qBlue(b)) > kChannelTolerance ||
           std::abs(qAlpha(a) - qAlpha(b)) > kChannelTolerance;
}

std::string sizeText(const QImage& image) {
    return std::to_string(image.width()) + "×" + std::to_string(image.height());
}

}  // namespace

double PictureDifference::Share() const {
    if (!sameSize) return 1.0;
    // Two empty pictures of equal size have no pixels and give a share of 0 rather than dividing
    // by zero.
    return pixels == 0 ? 0.0 : static_cast<double>(differingPixels) / static_cast<double>(pixels);
}

bool PictureDifference::WithinTolerance() const {
    // With 10000 pixels, 3 differing gives 0.0003 and passes; 4 fails.
    return sameSize && Share() <= kMostDifferingShare;
}

std::string PictureDifference::Describe(const QImage& approved, const QImage& taken) const {
    if (!sameSize) return "a picture of " + sizeText(taken) + ", not " + sizeText(approved);
    char share[32];
    // Two decimals of a percentage: 3 of 10000 pixels prints "0.03 %".
    std::snprintf(share, sizeof share, "%.2f %%", Share() * 100.0);
    std::string text = std::string(share) + " of the pixels differ";
    if (differingPixels > 0) {
        text += ", within " + std::to_string(area.left()) + "," + std::to_string(area.top()) + " " +
                std::to_string(area.width()) + "×" + std::to_string(area.height());
    }
    return text;
}

PictureDifference ComparePictures(const QImage& approved, const QImage& taken) {
    PictureDifference difference;
    difference.pixels = static_cast<long long>(approved.width()) * approved.height();
    difference.sameSize = approved.size() == taken.size();
    // `pixels` stays set from the approved picture even when sizes differ, but differingPixels and
    // area stay empty.
    if (!difference.sameSize) return difference;
    // Converting both to ARGB32 lets each scan line be read as an array of QRgb, one per pixel.
    const QImage a = approved.convertToFormat(QImage::Format_ARGB32);
    const QImage b = taken.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < a.height(); ++y) {
        const auto* rowA = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* rowB = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            if (!channelsDiffer(rowA[x], rowB[x])) continue;
            ++difference.differingPixels;
            // QRect's union with a null rectangle returns the other one, so the first differing
            // pixel starts the area and later ones widen it.
            difference.area |= QRect(x, y, 1, 1);
        }
    }
    return difference;
}

}  // namespace virno::host
