// TerminalUi's output side: brings the terminal up to date with the
// active page of the VideoAdapter, sending only the cells that changed,
// scrolling with the terminal's own scroll region where the page scrolled,
// and showing one line of explanation when the terminal is too small.
//
// What a present sends is kept short, since at a few characters a second
// it is sent for every received or typed character: each run of changed
// cells is reached by the shortest cursor move (term_motion.h), and a spot
// that changes in present after present (the received-character counter,
// the clock's seconds) is kept in the terminal's saved cursor (DECSC),
// which brings the cursor there in its colours with two bytes (DECRC).
#include <time.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/linux/term_colour.h"
#include "platform/linux/term_cp437.h"
#include "platform/linux/term_motion.h"
#include "platform/linux/term_ui.h"

namespace zt {

namespace {

constexpr int kRows = VideoAdapter::kRows;
constexpr int kCols = VideoAdapter::kCols;

// CGA cursor start register: bit 5 set turns the cursor off.
constexpr uint8_t kCursorOff = 0x20;
constexpr uint8_t kCursorLineMask = 0x1F;

void append_number(std::string& o, int n) {
  char buf[12];
  int len = 0;
  if (n <= 0) buf[len++] = '0';
  while (n > 0) {
    buf[len++] = static_cast<char>('0' + n % 10);
    n /= 10;
  }
  while (len > 0) o.push_back(buf[--len]);
}

// A cell as the shadow keeps it; code 0 shows as a blank, so it is one.
uint32_t cell_value(uint8_t ch, uint8_t attr) { return static_cast<uint32_t>(ch ? ch : ' ') | attr << 8; }

}  // namespace

void TerminalUi::invalidate() { m_shadow.fill(kUnknown); }

MotionOptions TerminalUi::motion_options() const { return MotionOptions{m_rows, m_plain_controls}; }

void TerminalUi::move_to(int row, int col) {
  if (m_row == row && m_col == col) return;
  append_cursor_motion(m_out, m_row, m_col, row, col, motion_options());
  m_row = row;
  m_col = col;
}

void TerminalUi::append_attr(std::string& o, int from, uint8_t attr) const {
  // From a known attribute only what differs; else all of it after a reset.
  if (from >= 0)
    append_attribute_change(o, static_cast<uint8_t>(from), attr, m_blink_mode, m_caps.colours, m_caps.linux_console);
  else
    append_attribute_sgr(o, attr, m_blink_mode, m_caps.colours, m_caps.linux_console);
}

void TerminalUi::set_attr(uint8_t attr) {
  if (m_attr == attr) return;
  append_attr(m_out, m_attr, attr);
  m_attr = attr;
}

int TerminalUi::attr_bytes(int from, uint8_t attr) {
  if (from == attr) return 0;
  m_scratch.clear();
  append_attr(m_scratch, from, attr);
  return static_cast<int>(m_scratch.size());
}

void TerminalUi::bring_cursor(int row, int col, int attr) {
  if (m_row == row && m_col == col) return;
  if (m_saved_attr >= 0) {
    const MotionOptions mo = motion_options();
    const auto colours = [&](int have) { return attr < 0 ? 0 : attr_bytes(have, static_cast<uint8_t>(attr)); };
    const int move = cursor_motion_bytes(m_row, m_col, row, col, mo) + colours(m_attr);
    const int restore = 2 + cursor_motion_bytes(m_saved_row, m_saved_col, row, col, mo) + colours(m_saved_attr);
    if (restore < move) {
      m_out += "\x1b" "8";  // DECRC: the saved position and colours
      m_row = m_saved_row;
      m_col = m_saved_col;
      m_attr = m_saved_attr;
    }
  }
  move_to(row, col);
}

void TerminalUi::start_run(int row, int col, uint8_t attr) {
  bring_cursor(row, col, attr);
  set_attr(attr);
  // A run began here in the last present that drew anything, in the same
  // colours: the spot is likely to change again, so the terminal keeps it
  // (once a present, so that two such spots do not take turns).
  const int cell = row * kCols + col;
  const bool again = m_run_present[cell] == m_drawn_presents && m_run_attr[cell] == attr;
  m_run_present[cell] = m_drawn_presents + 1;
  m_run_attr[cell] = attr;
  m_runs_now = true;
  if (again && !m_saved_now && !(m_saved_row == row && m_saved_col == col && m_saved_attr == attr)) {
    m_out += "\x1b" "7";  // DECSC
    m_saved_row = row;
    m_saved_col = col;
    m_saved_attr = attr;
    m_saved_now = true;
  }
}

void TerminalUi::forget_saved_cursor() { m_saved_row = m_saved_col = m_saved_attr = -1; }

void TerminalUi::full_clear() {
  m_out += "\x1b[r\x1b[?25l";
  m_attr = -1;
  set_attr(0x07);
  m_out += "\x1b[2J";
  // With bce the cleared screen is known to be blanks in light grey on
  // black; without it, every cell is drawn.
  m_shadow.fill(m_caps.bce ? cell_value(' ', 0x07) : kUnknown);
  m_row = m_col = -1;
  m_cursor_visible = 0;
  m_border = -1;
  forget_saved_cursor();
  m_need_full = false;
  if (m_tuning) m_tuning->invalidate();
}

void TerminalUi::show_too_small() {
  if (!m_need_full) return;
  // What is wrong, then how to get the rows (a default xterm has 24),
  // wrapped at the width, as many lines as there are rows.
  std::vector<std::string> lines = {"ZEPHTRON needs an 80 x 25 terminal: this one is " + std::to_string(m_cols) +
                                    " x " + std::to_string(m_rows) + "."};
  const std::string help =
      "Make the window larger (drag its edge, or use the terminal's size menu), or start the terminal at that "
      "size: xterm -geometry 80x25. Where the size does not follow the window (a serial line, some remote "
      "logins), run resize, or stty rows 25 cols 80, first.";
  const size_t width = static_cast<size_t>(std::max(m_cols, 1));
  for (size_t at = 0; at < help.size();) {
    size_t end = std::min(help.size(), at + width);
    if (end < help.size()) {
      size_t blank = help.rfind(' ', end);
      if (blank != std::string::npos && blank > at) end = blank;
    }
    lines.push_back(help.substr(at, end - at));
    at = end;
    while (at < help.size() && help[at] == ' ') ++at;
  }
  m_out += "\x1b[r\x1b[0m\x1b[?25l\x1b[2J";
  for (int i = 0; i < static_cast<int>(lines.size()) && i < m_rows; ++i) {
    m_out += "\x1b[";
    append_number(m_out, i + 1);
    m_out += 'H';
    m_out.append(lines[i], 0, width);
  }
  invalidate();
  m_row = m_col = -1;
  m_attr = -1;
  m_cursor_visible = 0;
  m_border = -1;
  forget_saved_cursor();
  m_need_full = false;
}

bool TerminalUi::try_scroll(const VideoAdapter::ScrollRecord& rec, uint64_t count, const uint8_t* page) {
  if (rec.left != 0 || rec.right != kCols - 1) return false;  // part of a row: cells only
  const int top = rec.top, bottom = rec.bottom;
  if (top < 0 || bottom >= kRows || top > bottom) return false;
  const int height = bottom - top + 1;
  if (rec.lines <= 0 || rec.lines >= height) return false;  // a clear, not a scroll
  const bool up = rec.up;
  const uint8_t* fill_cell = page + ((up ? bottom : top) * kCols + kCols - 1) * 2;
  const uint8_t fill_attr = fill_cell[1];
  const uint32_t fill = m_caps.bce ? cell_value(' ', fill_attr) : kUnknown;

  // Estimates the bytes needed to draw the region after a scroll by n rows
  // (n = 0: no scroll): each run of differing cells costs a cursor move
  // and its cells.
  constexpr int kMoveBytes = 7, kScrollBytes = 20;
  auto cost = [&](int n) {
    int bytes = 0;
    for (int r = top; r <= bottom; ++r) {
      int src = up ? r + n : r - n;
      const uint8_t* p = page + r * kCols * 2;
      int last = -100;
      for (int c = 0; c < kCols; ++c) {
        uint32_t have = (src >= top && src <= bottom) ? m_shadow[src * kCols + c] : fill;
        if (have == cell_value(p[c * 2], p[c * 2 + 1])) continue;
        bytes += (c - last <= 4) ? c - last : kMoveBytes + 1;
        last = c;
      }
    }
    return bytes;
  };

  // Only the last scroll is recorded: with several since the last present,
  // try both "the last one alone" and "all alike" and keep what fits best.
  int best = 0, best_cost = cost(0);
  int candidates[2] = {rec.lines, static_cast<int>(std::min<uint64_t>(rec.lines * count, height - 1))};
  for (int n : candidates) {
    int c = cost(n) + kScrollBytes;
    if (c < best_cost) best = n, best_cost = c;
  }
  if (best == 0) return false;

  m_out += "\x1b[";
  append_number(m_out, top + 1);
  m_out += ';';
  append_number(m_out, bottom + 1);
  m_out += 'r';  // the scroll region; the cursor goes home
  m_row = m_col = -1;
  set_attr(fill_attr);  // bce terminals fill the new rows with its background
  move_to(up ? bottom : top, 0);
  for (int i = 0; i < best; ++i) m_out += up ? "\x1b" "D" : "\x1b" "M";  // index / reverse index
  m_out += "\x1b[r";
  m_row = m_col = -1;

  uint32_t* base = m_shadow.data();
  const size_t row_cells = kCols;
  const size_t moved = static_cast<size_t>(height - best) * row_cells;
  if (up) {
    std::memmove(base + top * row_cells, base + (top + best) * row_cells, moved * sizeof(uint32_t));
    std::fill(base + (bottom - best + 1) * row_cells, base + (bottom + 1) * row_cells, fill);
  } else {
    std::memmove(base + (top + best) * row_cells, base + top * row_cells, moved * sizeof(uint32_t));
    std::fill(base + top * row_cells, base + (top + best) * row_cells, fill);
  }
  return true;
}

void TerminalUi::paint_border(uint8_t border) {
  m_border = border;
  if (m_cols <= kCols && m_rows <= kRows) return;
  // The overscan border: whatever the terminal has beyond 80 x 25.
  uint8_t attr = static_cast<uint8_t>((border & 7) << 4 | 0x07 | ((border & 8) ? 0x80 : 0));
  append_attribute_sgr(m_out, attr, false, m_caps.colours, m_caps.linux_console);
  m_attr = -1;
  if (m_cols > kCols) {
    for (int r = 0; r < kRows; ++r) {
      m_row = m_col = -1;
      move_to(r, kCols);
      m_out += "\x1b[K";
    }
  }
  if (m_rows > kRows && !m_tuning_shown) {  // else the rows below 25 are the tuning display's
    m_row = m_col = -1;
    move_to(kRows, 0);
    m_out += "\x1b[J";
  }
  m_row = m_col = -1;
}

void TerminalUi::draw_row(int r, const uint8_t* page) {
  const uint8_t* p = page + r * kCols * 2;
  uint32_t* s = m_shadow.data() + r * kCols;
  for (int c = 0; c < kCols; ++c) {
    const uint32_t v = cell_value(p[c * 2], p[c * 2 + 1]);
    if (s[c] == v) continue;
    const uint8_t attr = p[c * 2 + 1];
    if (m_row == r && m_col >= 0 && c > m_col && c - m_col <= 4) {
      // A short gap of cells already right in the same colours: sending
      // them again may be shorter than moving the cursor over them.
      bool same = true;
      int bytes = 0;
      for (int k = m_col; k < c && same; ++k) {
        same = p[k * 2 + 1] == m_attr && s[k] != kUnknown;
        bytes += static_cast<int>(cp437_glyph_utf8(p[k * 2]).size());
      }
      if (same && bytes <= cursor_motion_bytes(m_row, m_col, r, c, motion_options())) {
        for (int k = m_col; k < c; ++k) m_out += cp437_glyph_utf8(p[k * 2]);
        m_col = c;
      }
    }
    if (m_row == r && m_col == c) set_attr(attr);
    else start_run(r, c, attr);
    m_out += cp437_glyph_utf8(p[c * 2]);
    s[c] = v;
    if (c + 1 < kCols) m_col = c + 1;
    else m_row = m_col = -1;  // the last column: where the cursor is depends on the terminal
  }
}

void TerminalUi::present(const VideoAdapter& video) {
  if (!m_active) return;
  if (m_too_small) {
    set_mouse(false);
    m_tuning_shown = false;
    show_too_small();
    flush();
    return;
  }
  if (m_need_full) full_clear();

  const int page_no = video.active_page();
  const uint8_t* page = video.page(page_no);
  const bool blink = video.mode_control() & kModeBlink;
  if (blink != m_blink_mode) {
    // Attribute bit 7 changes meaning: those cells are drawn again.
    for (uint32_t& v : m_shadow)
      if (v != kUnknown && (v & 0x8000)) v = kUnknown;
    m_blink_mode = blink;
    m_attr = -1;
    forget_saved_cursor();  // its colours were sent for the old meaning
  }
  const VideoAdapter::ScrollRecord& rec = video.last_scroll();
  if (rec.serial != m_scroll_serial) {
    if (page_no == m_shadow_page) try_scroll(rec, rec.serial - m_scroll_serial, page);
    m_scroll_serial = rec.serial;
  }
  m_shadow_page = page_no;

  // The saved cursor's row first: a present that changes the spot kept
  // there starts with it, two bytes away, in its colours.
  m_runs_now = m_saved_now = false;
  const int first = m_saved_attr >= 0 ? m_saved_row : 0;
  draw_row(first, page);
  for (int r = 0; r < kRows; ++r)
    if (r != first) draw_row(r, page);
  if (m_runs_now) ++m_drawn_presents;

  present_tuning();
  if (video.border() != m_border) paint_border(video.border());
  if (m_tuning_shown) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (m_tuning->draw(m_out, m_rows, m_cols, static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000)) {
      m_row = m_col = -1;
      m_attr = -1;
    }
  }

  const int row = video.cursor_row(), col = video.cursor_col();
  const bool visible = row >= 0 && row < kRows && col >= 0 && col < kCols && !(video.cursor_start() & kCursorOff);
  if (visible) {
    const int shape = (video.cursor_start() & kCursorLineMask) <= 1 ? 0 : 1;  // block : underline
    if (shape != m_cursor_shape) {
      if (m_caps.linux_console) m_out += shape == 0 ? "\x1b[?6c" : "\x1b[?2c";
      else m_out += shape == 0 ? "\x1b[1 q" : "\x1b[3 q";  // DECSCUSR, blinking as on the PC
      m_cursor_shape = shape;
    }
    bring_cursor(row, col, -1);
    if (m_cursor_visible != 1) {
      m_out += "\x1b[?25h";
      m_cursor_visible = 1;
    }
  } else if (m_cursor_visible != 0) {
    m_out += "\x1b[?25l";
    m_cursor_visible = 0;
  }
  flush();
}

void TerminalUi::present_tuning() {
  const bool shown = m_tuning && m_tuning->shown(m_rows, m_cols);
  if (shown != m_tuning_shown) {
    // The rows below 25 change hands: the border is painted there again,
    // or no longer.
    m_tuning_shown = shown;
    m_border = -1;
    if (m_tuning) m_tuning->invalidate();
  }
  set_mouse(shown);
}

void TerminalUi::set_mouse(bool on) {
  if (on == m_mouse) return;
  // The way back turns the reports off from before they are asked for
  // until after they were turned off.
  if (on) {
    m_mouse = true;
    update_leave_sequence();
    m_out += kMouseReportsOn;
  } else {
    m_out += kMouseReportsOff;
    flush();
    m_mouse = false;
    update_leave_sequence();
  }
}

}  // namespace zt
