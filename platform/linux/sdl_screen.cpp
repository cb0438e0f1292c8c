/*
 * Draws a text-mode screen into a buffer of one colour index per pixel and tells the caller which
 * rectangles changed. update() packs the look of each cell into a number and redraws only the
 * cells whose number differs from the one last drawn. The blink phase is worked out from a steady
 * clock and passed in, so the picture keeps no timer; next_blink_edge_us() and blinks() tell a
 * caller when and whether a redraw for blinking can matter.
 */
#include "platform/linux/sdl_screen.h"

#include <algorithm>
#include <cstring>

namespace zt {

namespace {

constexpr uint8_t kCursorOff = 0x20;  // cursor start bit 5
constexpr uint8_t kLineMask = 0x1F;
constexpr uint8_t kBlinkBit = 0x80;

}  // namespace

// The cursor changes every 8 frames and blinking characters every 16. At frame 20 the cursor is on
// (20 / 8 = 2, even) and the characters are hidden (20 / 16 = 1, odd).
BlinkPhase blink_phase(int64_t steady_us) {
  const int64_t frame = steady_us * 1000 / kVgaFrameNs;
  return BlinkPhase{(frame / 8) % 2 == 0, (frame / 16) % 2 == 0};
}

int64_t next_blink_edge_us(int64_t steady_us) {
  const int64_t frame = steady_us * 1000 / kVgaFrameNs;
  // Multiples of 8 include the characters' edges at multiples of 16, so one step serves both:
  // frame 20 gives 24.
  const int64_t next = (frame / 8 + 1) * 8;
  // Rounded up, so that blink_phase() at this time already counts the new frame.
  return (next * kVgaFrameNs + 999) / 1000;
}

bool cursor_lines(uint8_t start, uint8_t end, int* first, int* last) {
  if (start & kCursorOff) return false;
  // Each cursor line of the registers covers two lines of the cell: start 6 and end 7 give 12 to
  // 15.
  int f = (start & kLineMask) * 2, l = (end & kLineMask) * 2 + 1;
  // A start below the cell shows the cursor on its last two lines.
  if (f > TextScreenPicture::kCellH - 1) f = TextScreenPicture::kCellH - 2, l = TextScreenPicture::kCellH - 1;
  l = std::min(l, TextScreenPicture::kCellH - 1);
  *first = f;
  *last = l;
  return true;
}

namespace {

// Whether the cursor stands on the screen in a shape that shows it; its
// lines when it does.
bool cursor_shown(const AdapterState& s, int* first, int* last) {
  return s.cursor_row >= 0 && s.cursor_row < AdapterState::kRows && s.cursor_col >= 0 &&
         s.cursor_col < AdapterState::kCols && cursor_lines(s.cursor_start, s.cursor_end, first, last);
}

}  // namespace

TextScreenPicture::TextScreenPicture(const CellFont& font)
    : m_font(font), m_pixels(static_cast<size_t>(kWidth) * kHeight, 0) {}

bool TextScreenPicture::blinks(const AdapterState& s) {
  int f, l;
  if (cursor_shown(s, &f, &l)) return true;
  if (!s.blink_mode) return false;
  // Attributes are the odd bytes; the characters lie at the even ones.
  for (size_t i = 1; i < s.cells.size(); i += 2)
    if (s.cells[i] & kBlinkBit) return true;
  return false;
}

void TextScreenPicture::fill(const Rect& r, uint8_t colour) {
  for (int y = r.y; y < r.y + r.h; ++y) std::memset(&m_pixels[static_cast<size_t>(y) * kWidth + r.x], colour, r.w);
}

void TextScreenPicture::draw_cell(int row, int col, uint8_t ch, uint8_t attr, bool hide_glyph, int cur_first,
                                  int cur_last) {
  const uint8_t fg = attr & 0x0F;
  // In blink mode bit 7 means blinking, which leaves 8 background colours: attribute 0xF1 gives
  // background 7 there and 15 otherwise.
  const uint8_t bg = m_drawn_blink_mode ? (attr >> 4) & 0x07 : (attr >> 4) & 0x0F;
  const bool line_drawing = ch >= 0xC0 && ch <= 0xDF;
  const auto& glyph = m_font.glyph[ch];
  const int x0 = kBorder + col * kCellW, y0 = kBorder + row * kCellH;
  for (int y = 0; y < kCellH; ++y) {
    uint8_t* p = &m_pixels[static_cast<size_t>(y0 + y) * kWidth + x0];
    const bool cursor = y >= cur_first && y <= cur_last;
    const uint8_t bits = hide_glyph ? 0 : glyph[y];
    for (int x = 0; x < 8; ++x) p[x] = (cursor || (bits & (0x80 >> x))) ? fg : bg;
    // The glyph has 8 columns and the cell a ninth. Line-drawing characters repeat their last
    // column there so that horizontal lines join; the others get background.
    p[8] = (cursor || (line_drawing && (bits & 0x01))) ? fg : bg;
  }
}

const std::vector<TextScreenPicture::Rect>& TextScreenPicture::update(const AdapterState& s, BlinkPhase phase) {
  m_rects.clear();
  if (!m_valid || s.blink_mode != m_drawn_blink_mode) {
    // No look packs to this value, so every cell is drawn again; the border of -1 does the same
    // for the bands.
    m_drawn.fill(0xFFFFFFFF);
    m_border = -1;
    m_drawn_blink_mode = s.blink_mode;
  }
  if (s.border != m_border) {
    // The bands above, below, left and right of the text.
    constexpr Rect kBands[] = {{0, 0, kWidth, kBorder},
                               {0, kHeight - kBorder, kWidth, kBorder},
                               {0, kBorder, kBorder, kTextH},
                               {kWidth - kBorder, kBorder, kBorder, kTextH}};
    for (const Rect& band : kBands) {
      fill(band, s.border & 0x0F);
      if (m_valid) m_rects.push_back(band);
    }
    m_border = s.border;
  }
  // First above last is an empty range, so draw_cell() paints no cursor line.
  int cur_first = -1, cur_last = -2;
  const bool cursor_here = phase.cursor_on && cursor_shown(s, &cur_first, &cur_last);
  for (int r = 0; r < AdapterState::kRows; ++r) {
    int lo = -1, hi = -1;
    for (int c = 0; c < AdapterState::kCols; ++c) {
      const size_t i = static_cast<size_t>(r * AdapterState::kCols + c);
      const uint8_t ch = s.cells[i * 2], attr = s.cells[i * 2 + 1];
      const bool hide = s.blink_mode && (attr & kBlinkBit) && !phase.chars_on;
      const bool cursor = cursor_here && r == s.cursor_row && c == s.cursor_col;
      const uint32_t look = ch | attr << 8 | (hide ? 1u : 0u) << 16 |
                            (cursor ? static_cast<uint32_t>(1 + cur_first * 16 + cur_last) << 17 : 0u);
      if (m_drawn[i] == look) continue;
      m_drawn[i] = look;
      draw_cell(r, c, ch, attr, hide, cursor ? cur_first : -1, cursor ? cur_last : -2);
      if (lo < 0) lo = c;
      hi = c;
    }
    // One rectangle a row spans the first to the last changed cell: changes in columns 3 and 7
    // give a width of 5 cells.
    if (lo >= 0 && m_valid) m_rects.push_back({kBorder + lo * kCellW, kBorder + r * kCellH, (hi - lo + 1) * kCellW, kCellH});
  }
  // The first picture is reported as one whole rectangle, which is why the parts above are left
  // out until then.
  if (!m_valid) {
    m_rects.push_back({0, 0, kWidth, kHeight});
    m_valid = true;
  }
  return m_rects;
}

}  // namespace zt
