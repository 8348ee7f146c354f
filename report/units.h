// Report units and the page: positions and sizes in pixels at 96 dots per inch (the screen
// units of report layouts), the paper (A4) in portrait or landscape, and margins in millimetres.
#pragma once

#include <QtGui/QPageLayout>

namespace virno::report {

inline constexpr double kScreenDpi = 96.0;
inline constexpr double kMillimetresPerInch = 25.4;
inline constexpr double kPointsPerInch = 72.0;

double millimetresToPixels(double millimetres);
double pixelsToMillimetres(double pixels);
// The whole pixels that fit into a length: a band never reaches past the margin.
int wholePixels(double millimetres);

enum class Orientation { Portrait, Landscape };

struct Margins {
    double left = 10.0;  // millimetres
    double top = 10.0;
    double right = 10.0;
    double bottom = 10.0;
};

// An A4 page: its orientation and margins, and the printable area they leave, in pixels.
class PageSetup {
  public:
    static constexpr double kA4ShortSide = 210.0;  // millimetres
    static constexpr double kA4LongSide = 297.0;

    Orientation orientation() const { return orientation_; }
    void setOrientation(Orientation orientation) { orientation_ = orientation; }
    const Margins& margins() const { return margins_; }
    void setMargins(const Margins& margins);

    double paperWidth() const;  // millimetres
    double paperHeight() const;
    int printableWidth() const;  // pixels
    int printableHeight() const;

    // The layout a paint device is given: paper, orientation and margins.
    QPageLayout pageLayout() const;

  private:
    Orientation orientation_ = Orientation::Portrait;
    Margins margins_;
};

}  // namespace virno::report
