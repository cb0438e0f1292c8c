#pragma once
// The window's character generator: the 256 glyphs of code page 437, 8 x 16
// pixels, read from a Linux console font (PSF version 1 or 2, gzipped or
// not) through its Unicode table, the way the VGA adapter's ROM font held
// them. The font files that Debian's console-setup and kbd packages ship
// (Uni2-VGA16.psf.gz, default8x16.psf.gz) have the whole code page.
#include <array>
#include <cstdint>
#include <string>

namespace zt {

struct CellFont {
  static constexpr int kWidth = 8, kHeight = 16;
  // glyph[code][line]: bit 7 is the leftmost pixel.
  std::array<std::array<uint8_t, kHeight>, 256> glyph{};
};

// Reads an 8 x 16 PSF font and picks the glyph of each CP437 code through
// its Unicode table (codes 1-31 and 0x7F as their PC glyphs; code 0 and
// 0xFF blank). A character the font lacks shows as its closest stand-in
// (U+2219 as U+00B7 and the like), else blank. Returns an empty string, or
// one line saying what is wrong (a missing file, another size, no table).
std::string load_cp437_font(const std::string& path, CellFont& out);

}  // namespace zt
