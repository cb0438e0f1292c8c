#pragma once
// The window's picture of the colour text adapter, as a VGA monitor showed
// mode 3: 80 x 25 cells of 9 x 16 pixels (the ninth column repeats the
// eighth for the line-drawing codes 0xC0-0xDF, else it is background), the
// glyphs of the font, the sixteen colours, attribute bit 7 blinking (or a
// bright background with the blink bit of the mode-control register
// clear), the cursor over the scan lines the program set, blinking, and an
// overscan border of the border colour around it all.
//
// The picture is kept at 1x as colour numbers (0-15), one byte a pixel;
// update() draws only what changed since the last call (cells, the
// cursor's cell, cells whose blink phase turned, the border) and says
// where, so that the window copies just those rectangles to the screen.
// The colour numbers are those of platform/pc_palette.h. No SDL in here.
#include <array>
#include <cstdint>
#include <vector>

#include "platform/linux/psf_font.h"

namespace zt {

// What the adapter shows, as the program left it at one present().
struct AdapterState {
  static constexpr int kRows = 25, kCols = 80;
  std::array<uint8_t, kRows * kCols * 2> cells{};  // character, attribute
  bool blink_mode = true;                            // mode-control bit 5
  int cursor_row = -1, cursor_col = -1;              // off the screen: hidden
  uint8_t cursor_start = 6, cursor_end = 7;          // CGA scan lines; start bit 5 hides it
  uint8_t border = 0;
  bool operator==(const AdapterState&) const = default;
};

// The blink clock of the VGA: the cursor turns every 8 frames, blinking
// characters every 16, at 70.086 frames a second (720 x 400 text).
struct BlinkPhase {
  bool cursor_on = true;
  bool chars_on = true;
  bool operator==(const BlinkPhase&) const = default;
};
constexpr int64_t kVgaFrameNs = 14268185;  // 1 / 70.086 Hz
BlinkPhase blink_phase(int64_t steady_us);
// Returns the steady time of the next change of either phase after t.
int64_t next_blink_edge_us(int64_t steady_us);

// Returns the cell's first and last pixel line (0-15) the cursor covers for
// a start and end scan line as the BIOS takes them (counted in the 8 lines
// of a CGA cell, so each is two of the 16 here; a start past the cell shows
// as the underline on its last two lines); false when the shape hides it.
bool cursor_lines(uint8_t start, uint8_t end, int* first, int* last);

class TextScreenPicture {
 public:
  static constexpr int kCellW = 9, kCellH = 16;
  static constexpr int kBorder = 8;  // the overscan band at 1x
  static constexpr int kTextW = AdapterState::kCols * kCellW, kTextH = AdapterState::kRows * kCellH;
  static constexpr int kWidth = kTextW + 2 * kBorder, kHeight = kTextH + 2 * kBorder;

  struct Rect {
    int x, y, w, h;
  };

  explicit TextScreenPicture(const CellFont& font);

  // Draws what changed for the state and the blink phase; returns the
  // rectangles drawn (in 1x pixels of the picture).
  const std::vector<Rect>& update(const AdapterState& s, BlinkPhase phase);
  // Forgets what is drawn: the next update() draws everything.
  void invalidate() { m_valid = false; }

  // Colour numbers, kWidth x kHeight, row by row.
  const uint8_t* pixels() const { return m_pixels.data(); }
  uint8_t at(int x, int y) const { return m_pixels[static_cast<size_t>(y) * kWidth + x]; }

  // Returns whether anything on the screen blinks for the state: the
  // visible cursor, or a cell with bit 7 in blink mode.
  static bool blinks(const AdapterState& s);

 private:
  void draw_cell(int row, int col, uint8_t ch, uint8_t attr, bool hide_glyph, int cur_first, int cur_last);
  void fill(const Rect& r, uint8_t colour);

  const CellFont& m_font;
  std::vector<uint8_t> m_pixels;
  // What each cell shows: character, attribute, hidden glyph, cursor lines.
  std::array<uint32_t, AdapterState::kRows * AdapterState::kCols> m_drawn{};
  int m_border = -1;
  bool m_drawn_blink_mode = true;
  bool m_valid = false;
  std::vector<Rect> m_rects;
};

}  // namespace zt
