#pragma once

#include <QColor>

namespace agregar::products {

// Hue, lightness and saturation on the 0..240 scale of the Windows colour model (greys have
// hue 160 and saturation 0).
struct Hls
{
    int hue = 0;
    int lightness = 0;
    int saturation = 0;
    friend bool operator==(const Hls &, const Hls &) = default;
};

Hls rgbToHls(const QColor &color);
QColor hlsToRgb(const Hls &hls);

// The colour with its lightness replaced by percent (clamped to 0..100) of 255, as the grid's
// tinted cells are drawn.
QColor tint(const QColor &color, int percent);

} // namespace agregar::products
