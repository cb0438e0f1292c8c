// The waterfall's colour scale, built once in the OKLab colour space, where
// distances match perceived differences: lightness rises linearly with
// intensity while the hue turns from violet through red and orange to
// yellow; the chroma is the most that stays inside the sRGB gamut, up to a
// ceiling that is highest in the middle of the scale.
#include "platform/tuning/colour_scale.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace zt::tuning {

namespace {

struct Linear {
  double r, g, b;
};

// OKLab (lightness, a, b) to linear sRGB.
Linear from_oklab(double lightness, double a, double b) {
  double l = lightness + 0.3963377774 * a + 0.2158037573 * b;
  double m = lightness - 0.1055613458 * a - 0.0638541728 * b;
  double s = lightness - 0.0894841775 * a - 1.2914855480 * b;
  l = l * l * l;
  m = m * m * m;
  s = s * s * s;
  return {4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s,
          -1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s,
          -0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s};
}

bool in_gamut(const Linear& c) {
  constexpr double e = 1e-9;
  return c.r >= -e && c.r <= 1 + e && c.g >= -e && c.g <= 1 + e && c.b >= -e && c.b <= 1 + e;
}

uint8_t encode(double linear) {
  linear = std::clamp(linear, 0.0, 1.0);
  double v = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
  return static_cast<uint8_t>(std::lround(v * 255));
}

std::array<Rgb, 256> build_scale() {
  std::array<Rgb, 256> scale{};
  for (int i = 0; i < 256; ++i) {
    const double t = i / 255.0;
    const double lightness = 0.12 + 0.85 * t;
    const double hue = (285 + 175 * t) * std::numbers::pi / 180;
    const double ceiling = 0.05 + 0.14 * std::sin(std::numbers::pi * std::min(1.0, t / 0.85));
    // The most chroma under the ceiling that the screen can show.
    double lo = 0, hi = ceiling;
    for (int k = 0; k < 30; ++k) {
      double mid = (lo + hi) / 2;
      if (in_gamut(from_oklab(lightness, mid * std::cos(hue), mid * std::sin(hue)))) lo = mid;
      else hi = mid;
    }
    Linear c = from_oklab(lightness, lo * std::cos(hue), lo * std::sin(hue));
    scale[i] = {encode(c.r), encode(c.g), encode(c.b)};
  }
  return scale;
}

}  // namespace

Rgb level_colour(uint8_t level) {
  static const std::array<Rgb, 256> scale = build_scale();
  return scale[level];
}

int level_shade(uint8_t level) {
  // The noise floor stays blank; the rest in even steps.
  if (level < 48) return 0;
  return std::min(kShades - 1, 1 + (level - 48) * (kShades - 1) / (256 - 48));
}

}  // namespace zt::tuning
