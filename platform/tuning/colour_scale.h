#pragma once
// The colours of the tuning display, the same in every front end: the
// waterfall's intensity on a perceptual scale (lightness rising evenly
// from near black through violet, red and orange to a pale yellow, so that
// equal steps of intensity look like equal steps), its grey-shade form
// for displays without colours, and the colours of the mark and space
// markers.
#include <cstdint>

#include "platform/pc_palette.h"

namespace zt::tuning {

// The colour type every front end draws (the PC palette's).
using Rgb = zt::Rgb;

// Returns the colour of an intensity (0 the noise floor, 255 the strongest).
Rgb level_colour(uint8_t level);

// The block shades for displays without colours, weakest first: blank,
// light, medium and dark shade, full block.
constexpr int kShades = 5;
// Returns the shade (0 .. kShades - 1) of an intensity.
int level_shade(uint8_t level);

// The markers of the mark and space tones on the scale row, and the
// scale's own text.
constexpr Rgb kMarkColour{255, 220, 64};
constexpr Rgb kSpaceColour{64, 220, 255};
constexpr Rgb kScaleColour{170, 170, 170};
constexpr Rgb kRowBackground{0, 0, 0};

}  // namespace zt::tuning
