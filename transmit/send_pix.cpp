// The sending loop over the pix buffer, the pix display that shows it, and
// the whole-pix and fill sends around them.
#include "transmit/send_pix.h"

#include <cstdio>

#include "console/screen.h"
#include "frame/program.h"
#include "frame/status.h"
#include "frame/terminal.h"
#include "frame/typing.h"
#include "link/codes.h"
#include "link/cwid.h"
#include "link/dosio.h"
#include "link/serial.h"
#include "link/timers.h"
#include "transmit/pix.h"
#include "transmit/send_char.h"
#include "transmit/typemode.h"

namespace zt {

namespace {

// Sends the pix buffer to the line byte by byte while a scrolling display above the status line
// shows it. send_pix and send_fill set the transmit state and clear the window, run
// send_pix_buffer, and then bring type mode back. Between characters the loop runs the terminal
// and clock passes, so receiving and keys go on and a return request can end the send. The display
// keeps its column and line-end marks in p.tx and shares cr_seen and lf_last in p.rx, which is why
// they are reset before each send.
constexpr int kPixRow = 15;
constexpr uint8_t kCursorMark = 4;

void pix_put(Program& p, int row, int col, uint8_t ch) {
  const AttrSet& a = p.disp.highlight;
  fill_cells(p, row, col, 1, a.fg, a.bg, a.bright, a.blink, ch);
}

void pix_scroll(Program& p) {
  scroll_area(p, 1, p.rx.top_row, 1, kPixRow, 80, 1, p.disp.highlight.byte());
}

void pix_print(Program& p, uint8_t ch) {
  if (p.term.printer_echo && printer_ready(p)) print_char(p, ch);
}

void show_position(Program& p, unsigned pos) { show_count(p, 16, 15, pos); }

// A pix or fill send begins: its transmit state, the receive window saved
// and cleared for the pix display, the sending status line.
void begin_pix_send(Program& p, int tx_state) {
  p.term.tx_state = tx_state;
  recv_window(p, 0);
  clear_receive_window(p);
  draw_receive_status(p);
  show_position(p, 0);
  p.tx.pix_column = 1;
  p.tx.pix_line_bits = 0;
  p.rx.cr_seen = p.rx.lf_last = false;
}

// The send ends: the closing newline, type mode's state and screen back.
void end_pix_send(Program& p) {
  send_newline(p);
  ticker_cr_lfs(p, 1);
  p.term.tx_state = kTxType;
  recv_window(p, 1);
  draw_receive_status(p);
  put_entry_cursor(p);
}

}  // namespace

void pix_display(Program& p, uint8_t ch) {
  TxState& t = p.tx;
  RecvState& r = p.rx;
  ch &= 0x7F;
  if (ch == 7) {
    refusal_tone(p);
    return;
  }
  if (ch == '\n') {
    t.pix_line_bits |= 0x01;
    pix_print(p, '\n');
    r.lf_last = true;
    // After a CR the row has already scrolled, so the LF of a CR LF pair must not scroll it again.
    if (!r.cr_seen) {
      pix_put(p, kPixRow, t.pix_column, ' ');
      pix_scroll(p);
      t.pix_line_bits &= 0x01;
    }
    // The finished line is now one row up. A lone LF leaves 0x01 and is marked J; CR then LF gives
    // 0x0A plus 0x01, 0x0B, and "<" replaces the "-" the CR put there.
    if (t.pix_line_bits == 0x01) pix_put(p, kPixRow - 1, 80, 'J');
    else if (t.pix_line_bits == 0x0B) pix_put(p, kPixRow - 1, 80, '<');
    t.pix_column = 1;
    pix_put(p, kPixRow, 1, kCursorMark);
    r.cr_seen = false;
    t.pix_line_bits = 0;
    return;
  }
  if (ch == '\r') {
    t.pix_line_bits |= 0x0A;
    if (r.lf_last) {
      t.pix_line_bits = 0x0A;
      r.lf_last = false;
    }
    // A repeated CR adds no further row.
    if (r.cr_seen) return;
    pix_print(p, '\r');
    pix_put(p, kPixRow, t.pix_column, ' ');
    pix_put(p, kPixRow, 80, '-');
    pix_scroll(p);
    t.pix_column = 1;
    pix_put(p, kPixRow, 1, kCursorMark);
    r.cr_seen = true;
    r.lf_last = false;
    return;
  }
  if (ch < 32 || ch > 126) return;
  // Text fills columns 1 to 79; column 80 is kept for the marks, here "+" for a line carried on.
  if (t.pix_column >= 80) {
    pix_put(p, kPixRow, 80, '+');
    pix_scroll(p);
    t.pix_column = 1;
    pix_put(p, kPixRow, 1, kCursorMark);
    r.cr_seen = false;
    r.lf_last = false;
  }
  if (ch == '~') {
    // The printer gets a CR and ten LFs in place of the page break, matching the ten lines it
    // counts for.
    if (p.term.printer_echo && printer_ready(p)) {
      print_char(p, '\r');
      for (int i = 0; i < 10; ++i) print_char(p, '\n');
    }
  } else {
    pix_print(p, ch);
    r.cr_seen = false;
  }
  pix_put(p, kPixRow, t.pix_column, ch);
  ++t.pix_column;
  pix_put(p, kPixRow, t.pix_column, kCursorMark);
  t.pix_line_bits = 0;
}

void send_pix_buffer(Program& p, bool fill) {
  if (p.pix.name[0] == 0 || !p.buf.pix) return;
  const uint8_t* data = p.buf.pix.get();
  unsigned length = p.buf.pix_length;
  unsigned pos = 0;
  int lines = 0;
  if (fill) {
    send_cr_lfs(p, 5);
    pos = p.pix.fill_offset;
    // The count starts at the fill's own first line, so it can be compared directly with fill_end.
    lines = p.pix.fill_start;
  }
  for (; pos < length; ++pos) {
    show_position(p, pos);
    uint8_t ch = data[pos];
    // Ctrl-Z, the DOS end-of-text mark, ends the send and is not transmitted itself.
    if (ch == 0x1A) break;
    ch = baudot_case(p, ch);
    if (ch == '~') {
      lines += 10;
      pix_display(p, ch);
      if (p.link.code == LineCode::Baudot) send_cr_lfs(p, 10);
      else transmit_char(p, ch);
      count_sent(p, ch);
    } else {
      if (ch == '\r') identify_if_due(p);
      if (ch == '\n') ++lines;
      pix_display(p, ch);
      transmit_char(p, ch);
      if ((ch & 0x7F) >= 32 || ch == '\r' || ch == '\n') count_sent(p, ch & 0x7F);
    }
    // Not a test for equality, since a page break can jump past the limit: with fill_end 6, a
    // count of 4 becomes 14.
    if (fill && lines >= p.pix.fill_end) {
      send_cr_lfs(p, 5);
      break;
    }
    // A character taken is progress: the pass's look at the keyboard then
    // does not wait a tick for a byte that sends nothing.
    p.pf.machine.progress();
    put_entry_cursor(p);
    terminal_pass(p);
    clock_update(p);
    // The flag stays set here; the callers clear it, and send_pix first uses it to tell a stopped
    // send from a full one.
    if (p.term.return_request) {
      send_cr_lfs(p, fill ? 5 : 2);
      break;
    }
  }
}

void send_pix(Program& p) {
  if (!p.pix.name[0]) return;
  begin_pix_send(p, kTxPix);
  send_blanks(p);
  send_newline(p);
  send_pix_buffer(p, p.pix.fill);
  if (p.term.return_request) p.term.return_request = false;
  else send_blanks(p);
  end_pix_send(p);
}

void send_fill(Program& p) {
  PixState& x = p.pix;
  x.fill = true;
  find_fill_start(p);
  // Catches a start line beyond the text, a text whose last LF comes just before that line, and an
  // empty pix, where 0 is not below 0.
  if (x.fill_offset >= p.buf.pix_length) {
    refusal_tone(p);
    x.fill = false;
    return;
  }
  begin_pix_send(p, kTxFill);
  send_newline(p);
  send_pix_buffer(p, true);
  p.term.return_request = false;
  x.fill = false;
  end_pix_send(p);
}

bool load_and_send_pix(Program& p, const std::string& name) {
  // A name longer than the field is cut to 79 characters. False means that the load failed and
  // nothing was sent; a send stopped part-way still returns true.
  std::snprintf(p.pix.load_name, sizeof p.pix.load_name, "%s", name.c_str());
  if (load_pix_file(p) != 0) return false;
  send_pix(p);
  return true;
}

}  // namespace zt
