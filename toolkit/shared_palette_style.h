#pragma once

#include <QPalette>
#include <QProxyStyle>
#include <vector>

// The application's style as the module installs it: the platform's own style, drawing exactly
// as before, handed one shared palette per set of colours.
namespace virno::toolkit {

// Qt's styles keep pictures of the combo boxes, scroll bars and spin boxes they draw in Qt's
// picture cache, keyed by text that holds the identity of the control's palette. A control with
// colours of its own gets a new palette identity in every window made, so each opening of a
// window left new keys that the cache keeps even once cleared (some kilobytes a window). This
// style hands the base style, for those controls, one shared palette for every set of equal
// colours, so that the keys repeat from one window to the next.
class SharedPaletteStyle : public QProxyStyle {
  public:
    // Wraps a new instance of the style named `baseStyle` (QStyle::name()), which it owns.
    explicit SharedPaletteStyle(const QString& baseStyle);

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget = nullptr) const override;

    // The shared palette with the colours of `palette`, in its current colour group; `palette`
    // itself once kMostPalettes sets of colours are shared.
    QPalette Shared(const QPalette& palette) const;
    // How many sets of colours are shared.
    size_t SharedCount() const { return palettes_.size(); }

    // The module's windows use a few sets of colours; past this many the palettes pass through.
    static constexpr size_t kMostPalettes = 64;

  private:
    template <typename Option>
    void drawShared(ComplexControl control, const Option& option, QPainter* painter,
                    const QWidget* widget) const;

    mutable std::vector<QPalette> palettes_;
};

// Makes SharedPaletteStyle the application's style around the style in use, once; a style that
// the application sets later replaces it.
void InstallSharedPaletteStyle();

}  // namespace virno::toolkit
