// The sending loop over the pix buffer and the pix display that shows it.
#include "transmit/send_pix.h"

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
#include "transmit/send_char.h"
#include "transmit/typemode.h"

namespace zt {

namespace {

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
    if (!r.cr_seen) {
      pix_put(p, kPixRow, t.pix_column, ' ');
      pix_scroll(p);
      t.pix_line_bits &= 0x01;
    }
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
  if (t.pix_column >= 80) {
    pix_put(p, kPixRow, 80, '+');
    pix_scroll(p);
    t.pix_column = 1;
    pix_put(p, kPixRow, 1, kCursorMark);
    r.cr_seen = false;
    r.lf_last = false;
  }
  if (ch == '~') {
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
    lines = p.pix.fill_start;
  }
  for (; pos < length; ++pos) {
    show_position(p, pos);
    uint8_t ch = data[pos];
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
    if (fill && lines >= p.pix.fill_end) {
      send_cr_lfs(p, 5);
      break;
    }
    put_entry_cursor(p);
    terminal_pass(p);
    clock_update(p);
    if (p.term.return_request) {
      send_cr_lfs(p, fill ? 5 : 2);
      break;
    }
  }
}

bool load_and_send_pix(Program& p, const std::string& name) {
  // The pix load comes with a later issue; until it exists a Ctrl-F file is
  // skipped as a file that cannot be loaded is.
  (void)p;
  (void)name;
  return false;
}

}  // namespace zt
