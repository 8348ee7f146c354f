#pragma once

#include <QRect>
#include <string>

class QImage;

// The comparison of a window's picture with its approved picture: what a scenario's
// `expect picture` step decides on, so that a change of a window's layout, captions or look is
// seen while the few pixels that a blinking text cursor or a font's hinting move are not.
namespace virno::host {

// How far a picture is from the approved one.
struct PictureDifference {
    bool sameSize = false;
    long long differingPixels =
        0;                 // pixels of which some colour channel moved beyond the tolerance
    long long pixels = 0;  // the pixels of the approved picture
    QRect area;            // the smallest rectangle that holds every differing pixel

    // The share of differing pixels, from 0 to 1 (1 when the sizes differ).
    double Share() const;
    // True when the sizes match and at most kMostDifferingShare of the pixels differ.
    bool WithinTolerance() const;
    // "0.42 % of the pixels differ, within 10,20 300×40", or the two sizes when they differ.
    std::string Describe(const QImage& approved, const QImage& taken) const;
};

// How much a colour channel (0 to 255) may move before the pixel counts as differing.
inline constexpr int kChannelTolerance = 48;
// The share of pixels that may differ: a text cursor's, not those of a short label moved by two
// pixels (0.06 % of the detail window) or of a caption changed.
inline constexpr double kMostDifferingShare = 0.0003;

// The folder, under the current one, where `expect picture` leaves the window's picture.
inline constexpr const char* kTakenPicturesFolder = "taken";

// Compares two pictures pixel by pixel (as 32-bit ARGB, whatever their formats).
PictureDifference ComparePictures(const QImage& approved, const QImage& taken);

}  // namespace virno::host
