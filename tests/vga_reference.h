#pragma once
// What the window must show, made by the test from the font file alone: a
// PSF font (version 1 or 2) read with its Unicode table, and a row of text cells drawn as
// the VGA draws them (9 x 16 cells, the ninth column repeating the eighth
// for 0xC0-0xDF, attribute bit 7 blinking, the sixteen colours), and the
// text a captured cell shows read back by matching the font's glyphs.
#include <zlib.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/cp437.h"

namespace zt {

struct ReferenceFont {
  std::array<std::array<uint8_t, 16>, 256> glyph{};
  bool ok = false;
};

inline ReferenceFont read_reference_font(const std::string& path) {
  ReferenceFont f;
  gzFile gz = gzopen(path.c_str(), "rb");
  if (!gz) return f;
  std::vector<uint8_t> d;
  uint8_t buf[8192];
  int n;
  while ((n = gzread(gz, buf, sizeof buf)) > 0) d.insert(d.end(), buf, buf + n);
  gzclose(gz);
  auto u32 = [&](size_t at) { return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | static_cast<uint32_t>(d[at + 3]) << 24; };
  std::map<char32_t, uint32_t> by_char;
  uint32_t header = 0, count = 0, size = 16;
  if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04 && d[3] == 16 && (d[2] & 0x02)) {
    // PSF1: 256 or 512 glyphs, then the table in 16-bit units.
    header = 4;
    count = (d[2] & 0x01) ? 512 : 256;
    size_t p = header + static_cast<size_t>(count) * size;
    for (uint32_t g = 0; g < count && p + 1 < d.size(); ++g) {
      bool seq = false;
      for (; p + 1 < d.size(); p += 2) {
        const uint16_t v = static_cast<uint16_t>(d[p] | d[p + 1] << 8);
        if (v == 0xFFFF) break;
        if (v == 0xFFFE) seq = true;
        else if (!seq) by_char.emplace(v, g);
      }
      p += 2;
    }
  } else if (d.size() >= 32 && d[0] == 0x72 && d[1] == 0xB5 && u32(24) == 16 && u32(28) == 8) {
    header = u32(8);
    count = u32(16);
    size = u32(20);
    size_t p = header + static_cast<size_t>(count) * size;
    for (uint32_t g = 0; g < count && p < d.size(); ++g) {
      bool seq = false;
      while (p < d.size() && d[p] != 0xFF) {
        if (d[p] == 0xFE) { seq = true; ++p; continue; }
        // One UTF-8 character.
        uint32_t u = d[p];
        int extra = u >= 0xF0 ? 3 : u >= 0xE0 ? 2 : u >= 0xC0 ? 1 : 0;
        u &= extra == 3 ? 0x07 : extra == 2 ? 0x0F : extra == 1 ? 0x1F : 0x7F;
        ++p;
        for (int k = 0; k < extra && p < d.size(); ++k) u = u << 6 | (d[p++] & 0x3F);
        if (!seq) by_char.emplace(u, g);
      }
      ++p;
    }
  } else {
    return f;
  }
  for (int c = 1; c < 255; ++c) {
    auto it = by_char.find(cp437_to_unicode(static_cast<uint8_t>(c)));
    if (it == by_char.end()) continue;
    for (int y = 0; y < 16; ++y) f.glyph[c][y] = d[header + it->second * size + y];
  }
  f.ok = true;
  return f;
}

constexpr uint32_t kReferencePalette[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                            0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                            0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// The 9 x 16 pixels of one cell, 0xRRGGBB, row by row (blink mode on).
inline std::array<uint32_t, 144> reference_cell(const ReferenceFont& f, uint8_t ch, uint8_t attr, bool chars_on) {
  std::array<uint32_t, 144> px{};
  const uint32_t fg = kReferencePalette[attr & 15], bg = kReferencePalette[(attr >> 4) & 7];
  const bool hidden = (attr & 0x80) && !chars_on;
  for (int y = 0; y < 16; ++y) {
    const uint8_t bits = hidden ? 0 : f.glyph[ch][y];
    for (int x = 0; x < 9; ++x) {
      const bool on = x < 8 ? (bits >> (7 - x)) & 1 : (ch >= 0xC0 && ch <= 0xDF && (bits & 1));
      px[y * 9 + x] = on ? fg : bg;
    }
  }
  return px;
}

// The 9 x 16 pixels of a character of the font in any two colours
// (0xRRGGBB), as the tuning panel draws its rows: no ninth-column repeat.
inline std::array<uint32_t, 144> reference_text_cell(const ReferenceFont& f, uint8_t ch, uint32_t fg, uint32_t bg) {
  std::array<uint32_t, 144> px{};
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 9; ++x) px[y * 9 + x] = x < 8 && ((f.glyph[ch][y] >> (7 - x)) & 1) ? fg : bg;
  return px;
}

// Whether a cell of 9 x 16 pixels (each a square of `scale`, the cell's top
// left at x, y of pixels `width` x `height` wide) shows `want` exactly; false
// where the cell reaches past the pixels.
inline bool cell_shows(const std::vector<uint32_t>& px, int width, int height, int x, int y, int scale,
                       const std::array<uint32_t, 144>& want) {
  for (int cy = 0; cy < 16 * scale; ++cy)
    for (int cx = 0; cx < 9 * scale; ++cx) {
      if (x + cx >= width || y + cy >= height) return false;
      if (px[static_cast<size_t>(y + cy) * width + x + cx] != want[(cy / scale) * 9 + cx / scale]) return false;
    }
  return true;
}

// Reads the character of a cell of 9 x 16 pixels (each a square of `scale`,
// the cell's top left at x, y of the pixels): the printable ASCII character
// whose glyph the cell shows in some two colours (a blank in one), or 0
// when none matches (the cursor over it, a graphic character).
inline char read_text_cell(const ReferenceFont& f, const std::vector<uint32_t>& px, int width, int x, int y, int scale) {
  uint32_t cell[144];
  for (int cy = 0; cy < 16; ++cy)
    for (int cx = 0; cx < 9; ++cx)
      cell[cy * 9 + cx] = px[static_cast<size_t>(y + cy * scale) * width + x + cx * scale];
  bool uniform = true;
  for (uint32_t v : cell) uniform = uniform && v == cell[0];
  if (uniform) return ' ';
  for (int ch = 0x21; ch < 0x7F; ++ch) {
    bool have_fg = false, have_bg = false, match = true;
    uint32_t fg = 0, bg = 0;
    for (int i = 0; i < 144 && match; ++i) {
      const int cx = i % 9, cy = i / 9;
      const bool on = cx < 8 && ((f.glyph[ch][cy] >> (7 - cx)) & 1);
      uint32_t& want = on ? fg : bg;
      bool& have = on ? have_fg : have_bg;
      if (!have) want = cell[i], have = true;
      match = cell[i] == want;
    }
    if (match && (!have_fg || !have_bg || fg != bg)) return static_cast<char>(ch);
  }
  return 0;
}

}  // namespace zt
