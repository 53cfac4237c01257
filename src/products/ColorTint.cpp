/*
 * Converts colours between RGB and a hue, lightness and saturation model, and uses both directions
 * to give a colour another lightness. The half-divisor terms added before divisions round the
 * results, and they are part of the model's arithmetic. Alpha is not carried through, so the
 * returned colours are opaque.
 */
#include "products/ColorTint.h"

#include <algorithm>
#include <cmath>

namespace agregar::products {
namespace {

constexpr double kHlsMax = 240;
constexpr double kRgbMax = 255;
constexpr int kUndefinedHue = 160; // two thirds of the scale, given to greys

// Rounds half to even, as the colour model's arithmetic does.
int roundEven(double value)
{
    return int(std::nearbyint(value));
}

// One RGB component from the two magic numbers and a hue shifted by a third of the scale.
double hueToComponent(double low, double high, double hue)
{
    // The shift by a third can leave the scale at either end: hue 0 less 80 becomes 160, and hue
    // 200 plus 80 becomes 40.
    if (hue < 0)
        hue += kHlsMax;
    if (hue > kHlsMax)
        hue -= kHlsMax;
    if (hue < kHlsMax / 6)
        return roundEven(low + ((high - low) * hue + kHlsMax / 12) / (kHlsMax / 6));
    if (hue < kHlsMax / 2)
        return roundEven(high);
    if (hue < kHlsMax * 2 / 3)
        return roundEven(low + ((high - low) * (kHlsMax * 2 / 3 - hue) + kHlsMax / 12) / (kHlsMax / 6));
    return roundEven(low);
}

int toRgbScale(double component)
{
    // The clamp matters at full strength: a component of 240 gives (61200 + 120) / 240 = 255.5,
    // which rounds to 256.
    return std::clamp(roundEven((component * kRgbMax + kHlsMax / 2) / kHlsMax), 0, 255);
}

} // namespace

Hls rgbToHls(const QColor &color)
{
    const double red = color.red();
    const double green = color.green();
    const double blue = color.blue();
    const double high = std::max({ red, green, blue });
    const double low = std::min({ red, green, blue });
    Hls hls;
    hls.lightness = int(((high + low) * kHlsMax + kRgbMax) / (2 * kRgbMax));
    // Greys leave here with saturation 0. Going on would divide by a spread of zero.
    if (high == low) {
        hls.hue = kUndefinedHue;
        return hls;
    }
    const double spread = high - low;
    if (hls.lightness <= kHlsMax / 2)
        hls.saturation = int((spread * kHlsMax + (high + low) / 2) / (high + low));
    else
        hls.saturation
            = int((spread * kHlsMax + (2 * kRgbMax - high - low) / 2) / (2 * kRgbMax - high - low));
    // How far a component lies below the highest, from about 0 to 40, a sixth of the hue scale.
    const auto distance
        = [&](double component) { return ((high - component) * (kHlsMax / 6) + spread / 2) / spread; };
    double hue = 0;
    if (red == high)
        hue = distance(blue) - distance(green);
    else if (green == high)
        hue = kHlsMax / 3 + distance(red) - distance(blue);
    else
        hue = kHlsMax * 2 / 3 + distance(green) - distance(red);
    // Reds leaning to blue come out negative: magenta gives 0.5 - 40.5 = -40, which wraps to 200.
    if (hue < 0)
        hue += kHlsMax;
    if (hue > kHlsMax)
        hue -= kHlsMax;
    hls.hue = roundEven(hue);
    return hls;
}

QColor hlsToRgb(const Hls &hls)
{
    if (hls.saturation == 0) {
        const int grey = std::clamp(roundEven(hls.lightness * kRgbMax / kHlsMax), 0, 255);
        return QColor(grey, grey, grey);
    }
    const double lightness = hls.lightness;
    const double saturation = hls.saturation;
    // For pure red, with lightness 120 and saturation 240, high is 240.5 and low is -0.5. The
    // components then scale back to 255, 0 and 0.
    const double high = lightness <= kHlsMax / 2
        ? (lightness * (kHlsMax + saturation) + kHlsMax / 2) / kHlsMax
        : lightness + saturation - (lightness * saturation + kHlsMax / 2) / kHlsMax;
    const double low = 2 * lightness - high;
    return QColor(toRgbScale(hueToComponent(low, high, hls.hue + kHlsMax / 3)),
        toRgbScale(hueToComponent(low, high, hls.hue)),
        toRgbScale(hueToComponent(low, high, hls.hue - kHlsMax / 3)));
}

QColor tint(const QColor &color, int percent)
{
    // Hue and saturation are kept, so a grey stays grey.
    Hls hls = rgbToHls(color);
    hls.lightness = std::clamp(percent, 0, 100) * 255 / 100;
    return hlsToRgb(hls);
}

} // namespace agregar::products
