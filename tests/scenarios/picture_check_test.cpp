// The comparison of a window's picture with its approved one: what counts as a differing pixel,
// where the tolerance ends, and what a failure says.
#include <gtest/gtest.h>

#include <QImage>

#include "host/picture_check.h"

namespace virno::host {
namespace {

// Every pixel gets the same mid grey, so the only differences in a test are the pixels it paints.
QImage grey(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(128, 128, 128));
    return image;
}

// Paints `count` pixels of the first rows (left to right) in the colour.
QImage withPixels(QImage image, int count, QColor colour) {
    // i % width and i / width walk row by row. With width 100, a count of 300 fills rows 0 to 2
    // and a count of 3 stays in row 0. The image is taken by value, so approved itself is never
    // changed.
    for (int i = 0; i < count; ++i)
        image.setPixelColor(i % image.width(), i / image.width(), colour);
    return image;
}

// A red channel off by exactly kChannelTolerance still counts as equal, so the tolerance includes
// its bound. Of 10000 pixels, 3 differing ones are within tolerance and 4 are not. A change in the
// blue channel alone is enough to make a pixel differ.
TEST(PictureCheck, PixelsCountAsDifferingBeyondTheChannelTolerance) {
    const QImage approved = grey(100, 100);
    // differing is the pixel count expected; within is what WithinTolerance is expected to say for
    // it.
    const struct {
        const char* name;
        QImage taken;
        long long differing;
        bool within;
    } cases[] = {
        {"the same picture", grey(100, 100), 0, true},
        {"hinting's small shifts",
         withPixels(approved, 500, QColor(128 + kChannelTolerance, 128, 128)), 0, true},
        {"a few pixels", withPixels(approved, 3, Qt::black), 3, true},
        {"one pixel beyond the share", withPixels(approved, 4, Qt::black), 4, false},
        {"a caption changed", withPixels(approved, 300, Qt::white), 300, false},
        {"only the blue channel", withPixels(approved, 20, QColor(128, 128, 255)), 20, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every taken picture here is 100×100, so sameSize must hold in all cases.
        const PictureDifference difference = ComparePictures(approved, c.taken);
        EXPECT_TRUE(difference.sameSize);
        EXPECT_EQ(difference.differingPixels, c.differing);
        EXPECT_EQ(difference.WithinTolerance(), c.within);
    }
}

// Four rows of 30 pixels make 120 black pixels out of 100×50 = 5000, which is 2.40 %.
TEST(PictureCheck, AFailureSaysHowMuchDiffersAndWhere) {
    const QImage approved = grey(100, 50);
    QImage taken = approved;
    // y runs over 10..13 and x over 20..49, so the box around the change starts at 20,10 and is 30
    // wide and 4 high.
    for (int y = 10; y < 14; ++y)
        for (int x = 20; x < 50; ++x)
            taken.setPixelColor(x, y, Qt::black);
    const PictureDifference difference = ComparePictures(approved, taken);
    // QRect takes left, top, width and height; area is the smallest rectangle around every
    // differing pixel.
    EXPECT_EQ(difference.area, QRect(20, 10, 30, 4));
    // The message gives the share with two decimals, then the box as left,top width×height.
    EXPECT_EQ(difference.Describe(approved, taken),
              "2.40 % of the pixels differ, within 20,10 30×4");

    // A picture in another format compares by its colours.
    EXPECT_EQ(
        ComparePictures(approved, approved.convertToFormat(QImage::Format_ARGB32)).differingPixels,
        0);
}

// A single extra row is enough to fail, whatever the pixels hold.
TEST(PictureCheck, AnotherSizeNeverMatches) {
    const QImage approved = grey(100, 50);
    const QImage taken = grey(100, 51);
    const PictureDifference difference = ComparePictures(approved, taken);
    EXPECT_FALSE(difference.sameSize);
    EXPECT_FALSE(difference.WithinTolerance());
    // The message names the taken picture's size first and the approved size second.
    EXPECT_EQ(difference.Describe(approved, taken), "a picture of 100×51, not 100×50");
}

}  // namespace
}  // namespace virno::host
