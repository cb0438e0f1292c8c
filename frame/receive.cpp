#include "frame/receive.h"

#include "console/screen.h"
#include "frame/program.h"
#include "frame/status.h"
#include "link/codes.h"
#include "link/serial.h"
#include "link/timers.h"

namespace zt {

namespace {

constexpr int kRow = 15;            // new text always goes on the window's last row
constexpr uint8_t kCursorMark = 4;  // the diamond that marks the cursor

// Prints the characters when printer echo is on and the printer is ready.
void echo(Program& p, const char* text) {
  if (!p.term.printer_echo || !printer_ready(p)) return;
  for (; *text; ++text) print_char(p, static_cast<uint8_t>(*text));
}

void echo_char(Program& p, uint8_t ch) {
  char text[2] = {static_cast<char>(ch), 0};
  echo(p, text);
}

void put(Program& p, int row, int col, uint8_t ch) {
  const AttrSet& a = p.disp.receive;
  fill_cells(p, row, col, 1, a.fg, a.bg, a.bright, 0, ch);
}

void cursor_mark(Program& p) { put(p, kRow, p.rx.column, kCursorMark); }
void blank_mark(Program& p) { put(p, kRow, p.rx.column, ' '); }

void scroll(Program& p) {
  int top = p.rx.top_row < 2 ? 2 : p.rx.top_row > kRow ? kRow : p.rx.top_row;
  scroll_area(p, 1, top, 1, kRow, 80, 1, p.disp.receive.byte());
}

// Stores CR and LF where an over-long line is broken.
void store_break(Program& p) {
  store_received(p, '\r');
  store_received(p, '\n');
}

// Returns the 7-bit character read from the ring, or 0 when there is none
// or a transmission is in progress (the character is then discarded).
uint8_t take(Program& p) {
  uint8_t ch = read_received(p);
  if (ch == 0 || p.term.tx_state != kTxReceive) return 0;
  return ch;
}

// Breaks a line that went past column 79 (window writer).
void writer_break(Program& p) {
  RecvState& r = p.rx;
  if (++r.wrap_count < 2) {
    blank_mark(p);
    put(p, kRow, 80, '+');
    scroll(p);
    echo(p, "+\r\n");
    r.column = 1;
    cursor_mark(p);
    return;
  }
  store_break(p);
  echo(p, "\r\n");
  r.wrap_count = 0;
  r.line_end_bits = 0;
  blank_mark(p);
  scroll(p);
  put(p, kRow - 1, 80, '<');
  r.column = 1;
  cursor_mark(p);
  show_received_count(p);
}

// Breaks a line in the receive-path step: soft breaks only reach the
// printer, every second break stores CR LF.
void path_break(Program& p) {
  RecvState& r = p.rx;
  if (++r.wrap_count < 2) {
    echo(p, "+\r\n");
  } else {
    store_break(p);
    echo(p, "\r\n");
    r.wrap_count = 0;
    r.line_end_bits = 0;
  }
  r.column = 1;
}

// The CR handling common to both ways in: line-end bits, wrap count and
// the LF-last rule. Returns true when the CR is to be stored (false: a CR
// was already seen, this one is dropped).
bool carriage_return_bits(Program& p) {
  RecvState& r = p.rx;
  r.line_end_bits |= kLineEndCr;
  r.wrap_count = 0;
  if (r.lf_last) {
    r.line_end_bits = kLineEndCr;
    r.lf_last = false;
  }
  return !r.cr_seen;
}

// Stores and echoes a CR and sets the flags that follow it.
void store_carriage_return(Program& p) {
  store_received(p, '\r');
  echo(p, "\r");
  p.rx.cr_seen = true;
  p.rx.lf_last = false;
}

// Stores and echoes an LF and sets the flags that come with it.
void store_line_feed(Program& p) {
  RecvState& r = p.rx;
  r.line_end_bits |= kLineEndLf;
  r.wrap_count = 0;
  store_received(p, '\n');
  echo(p, "\n");
  r.lf_last = true;
}

}  // namespace

void show_received_count(Program& p) { show_count(p, 16, 15, p.buf.recv.received); }

void drain_receive_ring(Program& p) {
  const AttrSet& rx = p.disp.receive;
  write_text(p, 12, 22, rx, "=== PROCESSING SERIAL PORT DATA ===");
  p.pf.ui.present(p.pf.video);
  while (ring_has_data(p)) receive_path_step(p);
  write_text(p, 12, 22, rx, "                                   ");
}

void terminal_receive_step(Program& p) {
  if (uint8_t ch = take(p)) receive_window_write(p, ch);
}

void receive_window_write(Program& p, uint8_t ch) {
  RecvState& r = p.rx;
  ch &= 0x7F;
  r.ch = ch;
  cursor_mark(p);
  if (r.column > 79) writer_break(p);

  if (ch == '\r') {
    if (!carriage_return_bits(p)) return;
    store_carriage_return(p);
    blank_mark(p);
    put(p, kRow, 80, '-');
    scroll(p);
    r.column = 1;
    cursor_mark(p);
    show_received_count(p);
    r.cr_scrolled = true;
    return;
  }
  if (ch == '\a') {
    refusal_tone(p);
    return;
  }
  if (ch == '\n') {
    store_line_feed(p);
    if (!r.cr_scrolled) {
      blank_mark(p);
      scroll(p);
      r.line_end_bits &= kLineEndLf;
    }
    if (r.line_end_bits == kLineEndLf) put(p, kRow - 1, 80, 'J');
    else if (r.line_end_bits == (kLineEndLf | kLineEndCr)) put(p, kRow - 1, 80, '<');
    r.column = 1;
    cursor_mark(p);
    show_received_count(p);
    r.cr_scrolled = false;
    if (p.cfg.working.linefeed == 1) r.cr_seen = false;
    r.line_end_bits = 0;
    return;
  }
  if (ch < 32 || ch > 126) return;
  if (ch == ' ') p.codes.rx_figures = false;  // unshift on space

  store_received(p, ch);
  echo_char(p, ch);
  put(p, kRow, r.column, ch);
  ++r.column;
  cursor_mark(p);
  r.lf_last = r.cr_seen = r.cr_scrolled = false;
  r.line_end_bits = 0;
  show_received_count(p);
}

void receive_path_step(Program& p) {
  uint8_t ch = take(p);
  if (ch == 0) return;
  RecvState& r = p.rx;
  ch &= 0x7F;
  r.ch = ch;
  if (r.column > 79) path_break(p);

  if (ch == '\r') {
    if (carriage_return_bits(p)) {
      store_carriage_return(p);
      r.column = 1;
    }
    return;
  }
  if (ch == '\n') {
    store_line_feed(p);
    if (!r.cr_seen) r.line_end_bits &= kLineEndLf;
    r.column = 1;
    return;
  }
  if (ch < 32 || ch > 126) return;  // BEL included: silent here
  if (ch == ' ') {
    p.codes.rx_figures = false;  // unshift on space
    if (r.column >= 77) {
      path_break(p);
      r.cr_seen = false;
      return;
    }
  }
  store_received(p, ch);
  echo_char(p, ch);
  ++r.column;
  r.cr_seen = r.lf_last = false;
  r.line_end_bits = 0;
}

}  // namespace zt
