#pragma once

#include <QPixmap>

// Resources of the module (resources/): the pictures of the error window, drawn in code at the size
// asked.

namespace virno::resources {

// The error window's background: a white panel with a blue band down the left side that
// carries the suite's logotype "VIRNO", framed by a thin blue line.
QPixmap ErrorBackground(int width = 479, int height = 208);

// The width of the background's blue band: the window's texts start to the right of it.
inline constexpr int kErrorBandWidth = 140;

// The error window's warning icon: a white exclamation mark on a dark blue disc, on a
// transparent ground.
QPixmap WarningIcon(int width = 53, int height = 57);

}  // namespace virno::resources
