#include "toolkit/shared_palette_style.h"

#include <QApplication>
#include <QStyleFactory>
#include <QStyleOptionComplex>
#include <algorithm>

namespace virno::toolkit {

SharedPaletteStyle::SharedPaletteStyle(const QString& baseStyle)
    : QProxyStyle(QStyleFactory::create(baseStyle)) {}

QPalette SharedPaletteStyle::Shared(const QPalette& palette) const {
    auto known = std::find_if(palettes_.begin(), palettes_.end(), [&](const QPalette& shared) {
        return shared.isCopyOf(palette) || shared == palette;
    });
    if (known == palettes_.end()) {
        if (palettes_.size() >= kMostPalettes) return palette;
        known = palettes_.insert(palettes_.end(), palette);
    }
    QPalette shared = *known;  // the same identity: the group is the copy's own
    shared.setCurrentColorGroup(palette.currentColorGroup());
    return shared;
}

template <typename Option>
void SharedPaletteStyle::drawShared(ComplexControl control, const Option& option, QPainter* painter,
                                    const QWidget* widget) const {
    Option shared = option;
    shared.palette = Shared(option.palette);
    QProxyStyle::drawComplexControl(control, &shared, painter, widget);
}

// The controls whose pictures the styles cache; any other draws as it comes.
void SharedPaletteStyle::drawComplexControl(ComplexControl control,
                                            const QStyleOptionComplex* option, QPainter* painter,
                                            const QWidget* widget) const {
    if (const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option)) {
        drawShared(control, *combo, painter, widget);
    } else if (const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option)) {
        drawShared(control, *slider, painter, widget);
    } else if (const auto* spin = qstyleoption_cast<const QStyleOptionSpinBox*>(option)) {
        drawShared(control, *spin, painter, widget);
    } else {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
    }
}

void InstallSharedPaletteStyle() {
    if (dynamic_cast<SharedPaletteStyle*>(QApplication::style())) return;
    QApplication::setStyle(new SharedPaletteStyle(QApplication::style()->name()));
}

}  // namespace virno::toolkit
