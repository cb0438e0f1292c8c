/*
 * Carries out mode setting, scrolling and port access for a simulated text display adapter.
 * Scrolling moves cells of the active page and leaves a record with a rising serial, by which a
 * reader can tell a new scroll from one already seen.
 */
#include "platform/video.h"

#include <cstring>

namespace zt {

VideoAdapter::VideoAdapter() { set_mode(3); }

void VideoAdapter::set_mode(uint8_t mode) {
  m_mode = mode;
  m_active_page = 0;
  m_cursor_row = m_cursor_col = 0;
  uint8_t* p = page(0);
  for (int i = 0; i < kRows * kCols; ++i) {
    p[i * 2] = ' ';
    p[i * 2 + 1] = 0x07;
  }
  m_mode_control = kModeHighRes | kModeVideoOn | kModeBlink;
}

void VideoAdapter::scroll(bool up, int top, int left, int bottom, int right, int lines, uint8_t attr) {
  if (top < 0) top = 0;
  if (left < 0) left = 0;
  if (bottom > kRows - 1) bottom = kRows - 1;
  if (right > kCols - 1) right = kCols - 1;
  if (top > bottom || left > right) return;
  int height = bottom - top + 1;
  // With lines equal to the height no row is copied and the fill covers the whole rectangle.
  if (lines <= 0 || lines > height) lines = height;
  uint8_t* p = page(m_active_page);
  auto cell = [&](int r, int c) { return p + (r * kCols + c) * 2; };
  int width = (right - left + 1) * 2;
  if (up) {
    // Going from the top down reads each row before it is overwritten. Rows 0 to 4 scrolled up by
    // 2 copy 2, 3, 4 to 0, 1, 2 and blank 3 and 4; scrolling down runs the other way.
    for (int r = top; r + lines <= bottom; ++r) std::memmove(cell(r, left), cell(r + lines, left), width);
    for (int r = bottom - lines + 1; r <= bottom; ++r)
      for (int c = left; c <= right; ++c) cell(r, c)[0] = ' ', cell(r, c)[1] = attr;
  } else {
    for (int r = bottom; r - lines >= top; --r) std::memmove(cell(r, left), cell(r - lines, left), width);
    for (int r = top; r < top + lines; ++r)
      for (int c = left; c <= right; ++c) cell(r, c)[0] = ' ', cell(r, c)[1] = attr;
  }
  m_last_scroll = ScrollRecord{up, top, left, bottom, right, lines, m_last_scroll.serial + 1};
}

uint8_t VideoAdapter::in(uint16_t port) {
  ++m_port_accesses;
  if (port != 0x3DA) return 0xFF;
  // A frame of 262 scan lines: each read moves one step. Lines 200-261 are
  // the vertical retrace; in the visible part every other step is a
  // horizontal retrace.
  m_refresh_phase = (m_refresh_phase + 1) % 524;
  uint32_t line = m_refresh_phase / 2;
  if (line >= 200) return kStatusDisplayDisabled | kStatusVerticalRetrace;
  return (m_refresh_phase & 1) ? kStatusDisplayDisabled : 0;
}

void VideoAdapter::out(uint16_t port, uint8_t value) {
  ++m_port_accesses;
  if (port != 0x3D8) return;
  if ((m_mode_control & kModeVideoOn) && !(value & kModeVideoOn)) ++m_blank_count;
  m_mode_control = value;
}

}  // namespace zt
