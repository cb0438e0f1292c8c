// The buffer viewer. Pages start on the first character of a drawn row:
// PgDn moves 12 rows down the page's own layout, PgUp 12 rows up and End
// to the last 14 rows of the text's layout from its start, and a page
// drawn from any such start shows the same rows (see frame/page_draw.h).
#include "view/viewer.h"

#include <cstdio>

#include "console/screen.h"
#include "frame/program.h"
#include "frame/receive.h"
#include "frame/status.h"
#include "link/dosio.h"
#include "link/timers.h"
#include "platform/keyboard.h"

namespace zt {

namespace {

constexpr uint8_t kCtrlQ = 0x11, kCtrlW = 0x17, kCtrlX = 0x18, kCtrlZ = 0x1A, kEsc = 27;
constexpr uint8_t kScanShiftF5 = scan::kShiftF1 + 4;
constexpr int kPageRows = 14;
constexpr int kStepRows = 12;  // PgDn and PgUp keep two rows of the page they leave

const char* const kReceiveHeader =
    "╞╡ UP LFT:        ╞═════╡   RECEIVE BUFFER VIEW MODE   ╞════╡ RBUFFER:        ╞╡";
const char* const kPixHeader =
    "╞╡ UP LFT:        ╞╡ XBUFFER:              ═══        BYTE ╞╡ RBUFFER:        ╞╡";
const char* const kKeyLine =
    "╞╡ CTRL Q/HOME ══ CTRL Z/END ══ CTRL X/PAGEDN ══ CTRL W/PAGEUP ═══ <ESC> MENU ╞╡";

enum class Key { kNone, kHome, kEnd, kNext, kPrevious, kLeave };

Key viewer_key(const KeyPress& k) {
  if (k.extended) {
    switch (k.scan) {
      case scan::kHome: return Key::kHome;
      case scan::kEnd: return Key::kEnd;
      case scan::kPgDn: return Key::kNext;
      case scan::kPgUp: return Key::kPrevious;
      case kScanShiftF5: return Key::kLeave;
      default: return Key::kNone;
    }
  }
  switch (k.ch) {
    case kCtrlQ: return Key::kHome;
    case kCtrlZ: return Key::kEnd;
    case kCtrlX: return Key::kNext;
    case kCtrlW: return Key::kPrevious;
    case kEsc: return Key::kLeave;
    default: return Key::kNone;
  }
}

class Viewer {
 public:
  Viewer(Program& p, ViewMode mode)
      : m_p(p), m_mode(mode), m_colours(mode == ViewMode::kReceive ? p.disp.receive : p.disp.highlight) {}

  void run() {
    draw_frame();
    draw(kPageRows);
    for (;;) {
      receive_path_step(m_p);
      if (wrapped()) return;
      long count = static_cast<long>(m_p.buf.recv.received);
      if (count != m_shown_count) {
        show_count(m_p, 1, 72, count);
        m_shown_count = count;
      }
      if (!key_waiting(m_p)) continue;
      Key key = viewer_key(read_key(m_p));
      if (key == Key::kLeave) return;
      uint32_t before = m_start;
      handle(key);
      if (m_start != before) show_count(m_p, 1, 12, static_cast<long>(m_start));
      wait_dos_idle(m_p);
      flush_keys(m_p);
    }
  }

 private:
  bool wrapped() const { return m_mode == ViewMode::kReceive && m_p.buf.recv.wrapped; }
  const uint8_t* text() const { return m_mode == ViewMode::kReceive ? m_p.buf.recv.data.get() : m_p.buf.pix.get(); }
  // The end follows the text: received characters extend the receive buffer.
  uint32_t end() const { return m_mode == ViewMode::kReceive ? m_p.buf.recv.write_pos : m_p.buf.pix_length; }

  void draw(int rows) { draw_text_page(m_p, text(), end(), m_start, rows, m_colours); }

  // Rows 1 and 16 with the page start 0 and the received count 0.
  void draw_frame() {
    int bg = m_p.disp.colour ? 2 : 7;
    bool pix = m_mode == ViewMode::kPix;
    write_text(m_p, 1, 1, 0, bg, kNoIntensity, 0, cp(pix ? kPixHeader : kReceiveHeader));
    write_text(m_p, 16, 1, 0, bg, kNoIntensity, 0, cp(kKeyLine));
    char field[16];
    std::snprintf(field, sizeof field, "%6ld", 0L);
    write_text(m_p, 1, 12, 0, bg, kNoIntensity, 0, field);
    write_text(m_p, 1, 72, 0, bg, kNoIntensity, 0, field);
    if (pix) {
      char name[sizeof m_p.pix.name];
      std::snprintf(name, sizeof name, "%s", m_p.pix.name);
      write_text(m_p, 1, 31, 0, bg, kNoIntensity, 0, name);
      std::snprintf(field, sizeof field, "%6u", static_cast<unsigned>(m_p.buf.pix_length));
      write_text(m_p, 1, 48, 0, bg, kNoIntensity, 0, field);
    }
  }

  void handle(Key key) {
    int rows = 0;
    switch (key) {
      case Key::kHome:
        m_start = 0;
        draw(kPageRows);
        return;
      case Key::kEnd:
        if (end() == 0) {
          m_start = 0;
          draw(1);
          return;
        }
        m_start = last_page_start(text(), end(), kPageRows, &rows);
        // A text that fits on one page stands at the bottom of the window.
        if (m_start == 0) refusal_tone(m_p);
        draw(rows);
        return;
      case Key::kNext:
        // Departure: the next page begins on the 13th row of this one as
        // drawn, where the scan of 80-character rows and words would lose
        // step with the drawing on long lines.
        m_start = rows_below(text(), end(), m_start, kStepRows, &rows);
        if (rows < kStepRows) refusal_tone(m_p);  // the end: an empty page
        draw(kPageRows);
        return;
      case Key::kPrevious: {
        m_start = rows_above(text(), end(), m_start, kStepRows, &rows);
        // Up to the first page: the tone, as the scan that finds fewer than
        // 13 line ends above gives it.
        if (m_start == 0) refusal_tone(m_p);
        draw(kPageRows);
        return;
      }
      default:
        return;
    }
  }

  Program& m_p;
  ViewMode m_mode;
  const AttrSet& m_colours;
  uint32_t m_start = 0;
  long m_shown_count = 0;
};

}  // namespace

void buffer_viewer(Program& p, ViewMode mode) { Viewer(p, mode).run(); }

}  // namespace zt
