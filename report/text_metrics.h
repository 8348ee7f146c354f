// Text measured in report pixels (96 dots per inch) whatever the screen, so that a layout comes
// out the same on every machine and on every output.
#pragma once

#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtGui/QFont>

namespace virno::report {

// The font as reports measure and paint it: without hinting, so widths scale with resolution
// and text wrapped at 96 dpi wraps alike on a 1200-dpi page.
QFont reportFont(QFont font);

// The size of a text in whole pixels: one line per line break when wrapWidth is 0, otherwise
// also wrapped at word boundaries to that width.
QSize measureText(const QFont& font, const QString& text, int wrapWidth = 0);

}  // namespace virno::report
