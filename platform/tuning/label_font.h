#pragma once
// A small bitmap font for the labels and text of the waterfall image: 5 x 7
// pixels a glyph, drawn in a cell of 6 x 9, for the digits, the capital
// letters and the punctuation of teleprinter text (a small letter is drawn
// as its capital; anything else as an empty box).
#include <cstdint>

namespace zt::tuning {

constexpr int kGlyphWidth = 5, kGlyphHeight = 7;
constexpr int kCellWidth = 6, kCellHeight = 9;

// Returns the glyph's rows, top first, bit 4 the leftmost pixel.
const uint8_t* glyph_rows(char c);

}  // namespace zt::tuning
