// The receive view and the transmit view of block mode. Text is counted in
// offsets from the ring's first (oldest) position, which stays put while a
// view runs (nothing is sent meanwhile, and the receive view ends at the
// first key after the receive buffer wraps); the chosen block keeps ring
// positions.
#include "view/block_view.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "console/screen.h"
#include "frame/program.h"
#include "frame/receive.h"
#include "frame/status.h"
#include "link/dosio.h"
#include "link/timers.h"
#include "platform/keyboard.h"
#include "view/block.h"

namespace zt {

namespace {

constexpr uint8_t kCtrlB = 0x02, kCtrlE = 0x05, kCtrlQ = 0x11, kCtrlW = 0x17, kCtrlX = 0x18, kCtrlZ = 0x1A,
                  kEsc = 27;
constexpr uint8_t kLeftArrow = 27, kDownArrow = 25;  // how CR and LF show
constexpr int kCols = 80;
constexpr uint32_t kPageCells = 1120;  // rows 2 to 15

const char* const kReceiveHeader =
    "╞╡ UP LFT:        │ RX BUFF BLOK MODE ^X/PAGEDN | ^W/PAGEUP │ RBUFFER:        ╞╡";
const char* const kSentHeader =
    "╞╡ UP LFT:        ╞═════╡ TYPE_SENT BUFFER  BLOCK MODE ╞════╡ RBUFFER:        ╞╡";
const char* const kKeyLine =
    "CURSOR-KEYS * BK.START=<CTRL>B ** BK.END=<CTRL>E ** SELECT BLOCK=F8 * EXIT <ESC>";
const char* const kPageLine =
    "======= CURRENT PAGE:    ===== START BLOCK ->     ===== END BLOCK ->     =======";

class BlockView {
 public:
  BlockView(Program& p, BlockRing ring)
      : m_p(p),
        m_ring(ring),
        m_receive(ring == BlockRing::kReceive),
        m_data(m_receive ? p.buf.recv.data.get() : p.buf.sent.data.get()),
        m_size(static_cast<uint32_t>(m_receive ? kRecvLast : kXmitSentLast) + 1),
        m_first(m_receive ? p.buf.recv.oldest_pos : p.buf.sent.oldest_pos),
        m_colours(m_receive ? p.disp.receive : p.disp.highlight),
        m_frame_bg(p.disp.colour ? 2 : 7) {}

  void run() {
    take_marks();
    clear_receive_window(m_p);
    if (m_receive) save_row(m_p, 4, 17);
    frame_text(1, 1, cp(m_receive ? kReceiveHeader : kSentHeader));
    frame_text(16, 1, cp(kKeyLine));
    if (m_receive) {
      frame_text(17, 1, kPageLine);
      show_mark_fields();
    }
    show_count();
    change_page(0);
    for (;;) {
      receive_path_step(m_p);
      if (static_cast<long>(m_p.buf.recv.received) != m_shown_count) show_count();
      set_cursor(m_p, m_row, m_col);
      if (!key_waiting(m_p)) continue;
      KeyPress k = read_key(m_p);
      bool done = m_receive && m_p.buf.recv.wrapped ? leave(false) : handle(k);
      if (m_receive && !done) show_mark_fields();
      wait_dos_idle(m_p);
      flush_keys(m_p);
      if (done) break;
    }
    if (m_receive) save_row(m_p, 1, 17);
  }

 private:
  // Characters in the ring now, from the first position to the write position.
  uint32_t length() const {
    uint32_t stop = m_receive ? m_p.buf.recv.write_pos : m_p.buf.sent.write_pos;
    return (stop + m_size - m_first) % m_size;
  }
  uint16_t position(uint32_t offset) const { return static_cast<uint16_t>((m_first + offset) % m_size); }
  uint32_t offset(uint16_t position) const { return (position + m_size - m_first) % m_size; }
  uint32_t page_start() const { return static_cast<uint32_t>(m_page) * kPageCells; }
  // The text offset under the cursor.
  uint32_t cursor_offset() const {
    return page_start() + static_cast<uint32_t>((m_row - 2) * kCols + m_col - 1);
  }

  // The marks start as the chosen block when it lies in this ring; a block
  // in the other ring is cleared.
  void take_marks() {
    const BlockChoice& b = m_p.tx.block;
    if (b.buffer == 0) return;
    if (b.buffer != static_cast<int>(m_ring)) {
      clear_block(m_p);
      return;
    }
    uint32_t n = length();
    if (offset(b.start) < n && offset(b.end) < n) {
      m_start = offset(b.start);
      m_end = offset(b.end);
    }
  }

  void frame_text(int row, int col, const char* text) {
    write_text(m_p, row, col, 0, m_frame_bg, kNoIntensity, 0, text);
  }
  void show_count() {
    m_shown_count = static_cast<long>(m_p.buf.recv.received);
    char text[16];
    std::snprintf(text, sizeof text, "%6ld", m_shown_count);
    frame_text(1, 72, text);
  }
  void show_mark_fields() {
    frame_text(17, 46, m_start ? " SET " : " CLR ");
    frame_text(17, 69, m_end ? " SET " : " CLR ");
  }

  // Returns whether a cell is drawn in exchanged colours: the characters
  // from the start mark to the end mark, both included; with a start mark
  // alone, every character from it on (the block is still open).
  //
  // Departure: the marks are ring offsets, not page numbers reset when a
  // view begins, so a block chosen earlier shows on every page it covers
  // when it is viewed again; and an end mark alone keeps its own cell
  // exchanged, where a page drawn again would otherwise show it nowhere.
  bool marked(uint32_t off) const {
    if (m_start && m_end) return off >= *m_start && off <= *m_end;
    if (m_start) return off >= *m_start;
    return off == m_end;
  }

  // Draws one cell of the page again, in its colours.
  void draw_cell(uint32_t off) {
    uint32_t cell = off - page_start();
    uint8_t ch = m_data[position(off)];
    if (ch == '\r') ch = kLeftArrow;
    else if (ch == '\n') ch = kDownArrow;
    const AttrSet& a = m_colours;
    bool swap = marked(off);
    fill_cells(m_p, 2 + static_cast<int>(cell / kCols), 1 + static_cast<int>(cell % kCols), 1,
               swap ? a.bg : a.fg, swap ? a.fg : a.bg, a.bright, 0, ch);
  }

  // Draws the page's cells, a marked one in exchanged colours, and notes
  // how many there are (the page's text ends at the stop position or at a
  // character 0).
  void draw_page() {
    clear_receive_window(m_p);
    uint32_t n = length();
    uint32_t from = page_start();
    uint32_t count = n > from ? std::min(kPageCells, n - from) : 0;
    m_cells = 0;
    for (; m_cells < count; ++m_cells) {
      if (m_data[position(from + m_cells)] == 0) break;
      draw_cell(from + m_cells);
    }
  }
  int last_row() const { return 2 + static_cast<int>((m_cells - 1) / kCols); }
  int last_col() const { return 1 + static_cast<int>((m_cells - 1) % kCols); }
  bool on_last_cell() const { return m_row == last_row() && m_col == last_col(); }

  void change_page(int page) {
    m_page = page;
    draw_page();
    m_row = 2;
    m_col = 1;
    if (m_receive) {
      char text[8];
      std::snprintf(text, sizeof text, " %2d ", m_page);
      frame_text(17, 23, text);
    }
    char text[16];
    std::snprintf(text, sizeof text, "%6u", static_cast<unsigned>(position(page_start())));
    frame_text(1, 12, text);
  }

  // F8 makes both marks the chosen block; without both there is none.
  // Esc (and any key after a wrap of the receive buffer) drops it too.
  bool leave(bool choose) {
    if (choose && m_start && m_end)
      m_p.tx.block = BlockChoice{static_cast<int>(m_ring), position(*m_start), position(*m_end)};
    else
      clear_block(m_p);
    return true;
  }

  void refuse() { refusal_tone(m_p); }

  // The arrow keys, never beyond the page's last character.
  void move(uint8_t key) {
    if (m_cells == 0) return refuse();
    switch (key) {
      case scan::kUp:
        if (m_row == 2) return refuse();
        --m_row;
        return;
      case scan::kDown:
        if (m_row >= last_row()) return refuse();
        ++m_row;
        if (m_row == last_row() && m_col > last_col()) m_col = last_col();
        return;
      case scan::kLeft:
        if (m_col > 1) {
          --m_col;
        } else if (m_row > 2) {
          --m_row;
          m_col = kCols;
        } else {
          refuse();
        }
        return;
      case scan::kRight:
        if (on_last_cell()) return refuse();
        if (m_col < kCols) {
          ++m_col;
        } else {
          ++m_row;
          m_col = 1;
        }
        return;
    }
  }

  // Home, PgUp, PgDn, End (the transmit view's ring is one page).
  void page_key(uint8_t key) {
    if (!m_receive) return refuse();
    switch (key) {
      case kCtrlQ:
        if (m_page == 0) return refuse();
        return change_page(0);
      case kCtrlW:
        if (m_page == 0) return refuse();
        return change_page(m_page - 1);
      case kCtrlX:
        // A page that is not full is drawn again: it may have grown.
        return change_page(m_cells < kPageCells ? m_page : m_page + 1);
      case kCtrlZ:
        return change_page(static_cast<int>(m_p.buf.recv.received / kPageCells));
      default:
        return;
    }
  }

  // Ctrl-B and Ctrl-E: set the mark on the character under the cursor, or
  // take it away when it is set. The start must stay before the end. A
  // mark set alone shows on its own cell; with the other mark set the page
  // is drawn again so that the whole range shows.
  //
  // Departure: taking a mark away draws the page again (not only the
  // mark's cell), so that no cell of a range that is gone stays exchanged.
  void mark_key(std::optional<uint32_t>& mark, bool is_start) {
    if (mark) {
      mark.reset();
      return draw_page();
    }
    if (m_cells == 0) return refuse();
    uint32_t at = cursor_offset();
    const std::optional<uint32_t>& other = is_start ? m_end : m_start;
    if (other && (is_start ? *other <= at : *other >= at)) return refuse();
    mark = at;
    if (other) draw_page();
    else draw_cell(at);
  }

  // Returns true when the key ends the view.
  bool handle(const KeyPress& k) {
    if (k.extended) {
      switch (k.scan) {
        case scan::kF8: return leave(true);
        case scan::kHome: page_key(kCtrlQ); return false;
        case scan::kPgUp: page_key(kCtrlW); return false;
        case scan::kPgDn: page_key(kCtrlX); return false;
        case scan::kEnd: page_key(kCtrlZ); return false;
        case scan::kUp: case scan::kDown: case scan::kLeft: case scan::kRight: move(k.scan); return false;
        default: return false;
      }
    }
    switch (k.ch) {
      case kEsc: return leave(false);
      case kCtrlQ: case kCtrlW: case kCtrlX: case kCtrlZ: page_key(k.ch); return false;
      case kCtrlB: mark_key(m_start, true); return false;
      case kCtrlE: mark_key(m_end, false); return false;
      default: return false;
    }
  }

  Program& m_p;
  BlockRing m_ring;
  bool m_receive;
  const uint8_t* m_data;
  uint32_t m_size;   // positions in the ring
  uint32_t m_first;  // the ring's oldest position
  const AttrSet& m_colours;
  int m_frame_bg;
  int m_page = 0;
  uint32_t m_cells = 0;  // characters on the page
  int m_row = 2, m_col = 1;
  std::optional<uint32_t> m_start, m_end;  // the temporary marks
  long m_shown_count = 0;
};

}  // namespace

void block_view(Program& p, BlockRing ring) { BlockView(p, ring).run(); }

}  // namespace zt
