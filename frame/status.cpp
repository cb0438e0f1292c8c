/*
 * Draws the fixed rows of the terminal screen and keeps them in step with the state held in
 * Program. A draw function picks a whole-row template from the constant tables by transmit state,
 * keyboard state, printer echo or shift state, writes it, and then writes the live fields over its
 * blanks. A template must therefore go out before its fields, or it would wipe them. The clock
 * update compares the present time, date and echo setting with the values last shown, which
 * Program remembers, and redraws only what differs. Redraws after other modes are built from the
 * same pieces.
 */
#include "frame/status.h"

#include <cstdio>

#include "console/screen.h"
#include "frame/program.h"
#include "frame/receive.h"
#include "frame/terminal.h"
#include "link/dosio.h"
#include "link/serial.h"

namespace zt {

namespace {

// The blanks are placed for fixed columns: the date fills 9 to 16 and the time 71 to 78, so a
// change to the wording must keep both positions.
const char* const kTitle =
    "═ DATE:   /  /   ════ ZEPHTRON PROGRAM VER 1.2A ══ BY QXQX ════ TIME:   :  :   ═";
const char* const kPixField = " PIX BUFF:                                    ";

// Indexed directly by the shift state, so the order of the rows must stay as it is.
const char* const kKeyLines[4] = {
    "═ 1:INFO 2:RX 3:LOAD 4:SAVE 5:EDIT/VIEW 6:CLR 7:FILL 8:BLOK/EDIT 9:PRN 10:VPIX ═",
    "═ 1:BREAK ═ 2:TX ═ 3:TX-PIX ═ 5:RET-EDT/VU ═ 7:TX-FIL ═ 8:TX-BLOK ═ 10:PRN_LOG ═",
    "═ 1:CONFIG PROG ═ 6:DELETE ═ 9:AUTO-SAVE ═══ B:BAUD ═ V:MODE ═ I:CWID ═ O:EXIT ═",
    "═ F1:REDRAW RX SCRN F9:CLOSES AUTO-SAV F10:SHELL ══ NMBRS 1-0 MSG PORT TO XMIT ═",
};

// Receive status line variants: receive, type or break, pix, fill; each
// with printer echo off and on.
enum class RecvVariant { kReceive = 0, kType = 1, kPix = 2, kFill = 3 };
// The first index is the numeric value of RecvVariant and the second is printer echo, so enum and
// table must be reordered together.
const char* const kRecvLines[4][2] = {
    {"╞╡ RECV BUFF:        ╞═════════╡  RECEIVE MODE  ╞═════════╡     BAUD -        ╞╡",
     "╞╡ RECV BUFF:        ╞╡  PRINTER ECHO ════ RECEIVE MODE  ╞╡     BAUD -        ╞╡"},
    {"╞╡ RECV BUFF:        ╞════════════════════════════════════╡     BAUD -        ╞╡",
     "╞╡ RECV BUFF:        ╞═╡ PRNT ECHO (ON) FOR PIX OR FILL ╞═╡     BAUD -        ╞╡"},
    {"╞╡ BYTE SENT:        ╞═════════╡  SENDING  PIX  ╞═════════╡  PIX BUFF:        ╞╡",
     "╞╡ BYTE SENT:        ╞═╡ PRINTER ECHO ═════ SENDING PIX ╞═╡  PIX BUFF:        ╞╡"},
    {"╞╡ BYTE SENT:        ╞═════════╡  SENDING FILL  ╞═════════╡  PIX BUFF:        ╞╡",
     "╞╡ BYTE SENT:        ╞═╡ PRINTER ECHO ════ SENDING FILL ╞═╡  PIX BUFF:        ╞╡"},
};

const char* const kTypeLines[3] = {
    "╞╡ TYPE BUFF:        ╞════════════════════════════════════╡ ROW -    COL -    ╞╡",
    "╞╡ TYPE BUFF:        ╞═════╡  TRANSMIT  TYPE  MODE  ╞═════╡ ROW -    COL -    ╞╡",
    "╞╡ TYPE BUFF:        ╞═════╡  TRANSMIT  BREAK MODE  ╞═════╡ ROW -    COL -    ╞╡",
};

// Black on light grey, the colours of the title and status lines (and of
// the port editor's fields on row 2, written over its bright title).
void grey(Program& p, int row, int col, const char* text) { write_text(p, row, col, 0, 7, kNoIntensity, 0, text); }

// Remembering the second drawn here lets the clock update skip further writes until the second
// changes.
void show_time(Program& p, const DosTime& t) {
  char text[16];
  std::snprintf(text, sizeof text, "%.2d:%.2d:%.2d", t.hour, t.minute, t.second);
  grey(p, 1, 71, text);
  p.term.shown_second = t.second;
}

void show_date(Program& p, const DosDate& d) {
  char text[16];
  std::snprintf(text, sizeof text, "%.2d/%.2d/%.2d", d.month, d.day, d.year % 100);
  grey(p, 1, 9, text);
  p.term.shown_day = d.day;
}

// The type, break and port states have no case of their own and share the kType line.
RecvVariant variant_for_tx_state(int tx_state) {
  switch (tx_state) {
    case kTxReceive: return RecvVariant::kReceive;
    case kTxPix: return RecvVariant::kPix;
    case kTxFill: return RecvVariant::kFill;
    default: return RecvVariant::kType;
  }
}

// While pix or fill is sent, column 72 holds the length of the pix buffer instead of the mode
// name, and no speed is written because those templates have no field for it.
void draw_receive_variant(Program& p, RecvVariant v) {
  grey(p, 16, 1, cp(kRecvLines[static_cast<int>(v)][p.term.printer_echo ? 1 : 0]));
  if (v == RecvVariant::kPix || v == RecvVariant::kFill) {
    show_count(p, 16, 72, p.buf.pix_length);
    return;
  }
  show_received_count(p);
  show_speed(p);
  show_mode_name(p);
}

void clear_rows(Program& p, int first, int last, const AttrSet& a) {
  clear_range(p, first, 1, last, 80, a.fg, a.bg, a.bright, ' ');
}

}  // namespace

// A state outside 0 to 3 falls back to the normal line, which keeps the table index in range.
void draw_key_line(Program& p, int shift) {
  if (shift < 0 || shift > 3) shift = 0;
  // Black, not dark grey: row 25 is often redrawn over bright texts (the
  // clear-buffers menu, the exit question, the Morse banner, the station-ID
  // request).
  write_text(p, 25, 1, 0, p.disp.fkey_background, kNoIntensity, 0, cp(kKeyLines[shift]));
}

void draw_function_key_line(Program& p) {
  int shift = p.term.last_shift;
  if (shift == 1 && p.cfg.working.shift_line != 1) shift = 0;
  draw_key_line(p, shift);
}

void draw_pix_fields(Program& p) {
  const PixState& x = p.pix;
  // An empty name means no pix is loaded, and the title template stays as drawn.
  if (!x.name[0]) return;
  const AttrSet& n = p.disp.notice;
  write_text(p, 1, 18, n, kPixField);
  char name[sizeof x.name];
  std::snprintf(name, sizeof name, "%s", x.name);
  write_text(p, 1, 29, n, name);
  char fill[32];
  // The stored end is one past the last line of the fill: a start of 10 and an end of 21 show as
  // 10 and 20. Zero in either one means no fill, and blanks then cover an earlier note.
  if (x.fill_start && x.fill_end) std::snprintf(fill, sizeof fill, "* FILL S:%4d E:%4d", x.fill_start, x.fill_end - 1);
  else std::snprintf(fill, sizeof fill, "%21s", "");
  write_text(p, 1, 43, n, fill);
}

void draw_title_line(Program& p) {
  grey(p, 1, 1, cp(kTitle));
  draw_pix_fields(p);
  show_date(p, p.pf.clock.dos_date());
  show_time(p, p.pf.clock.dos_time());
}

void show_speed(Program& p) {
  char text[16];
  std::snprintf(text, sizeof text, "%3d", static_cast<int>(p.cfg.working.speed));
  grey(p, 16, 61, text);
}

void show_mode_name(Program& p) {
  char text[8];
  std::snprintf(text, sizeof text, "%.6s", p.link.mode_name);
  grey(p, 16, 72, text);
}

void draw_receive_status(Program& p) { draw_receive_variant(p, variant_for_tx_state(p.term.tx_state)); }

// The padding to six columns lets a short count cover a longer one: 42 is written as four blanks
// and two digits.
void show_count(Program& p, int row, int col, long n) {
  char text[24];
  std::snprintf(text, sizeof text, "%6ld", n);
  grey(p, row, col, text);
}

void show_text_fields(Program& p, int row, const TypeText& t) {
  show_count(p, row, 15, t.count);
  char text[16];
  std::snprintf(text, sizeof text, "%2d", t.line);
  grey(p, row, 67, text);
  std::snprintf(text, sizeof text, "%2d", t.column);
  grey(p, row, 76, text);
}

// The entry state supplies both the text and its status row, so the same call serves whichever
// text is being typed into.
void show_type_fields(Program& p) { show_text_fields(p, p.buf.entry.status_row, *p.buf.entry.text); }

void draw_type_status(Program& p) {
  int v = 0;
  // Break mode is tested first and so wins over the type keyboard state.
  if (break_mode_running(p)) v = 2;
  else if (p.term.kbd_state == kKbdType) v = 1;
  grey(p, 18, 1, cp(kTypeLines[v]));
  show_type_fields(p);
  draw_function_key_line(p);
}

void show_receive_state(Program& p) {
  draw_receive_status(p);
  fill_cells(p, 17, 1, 80, 7, 0, 0, 0, ' ');
  draw_type_status(p);
}

void restore_upper_screen(Program& p, int saved_kbd_state) {
  clear_top_block(p, true);
  draw_title_line(p);
  // A saved receive state forces the receive line whatever the transmit state is; otherwise the
  // transmit state chooses the variant.
  draw_receive_variant(p, saved_kbd_state == kKbdReceive ? RecvVariant::kReceive
                                                         : variant_for_tx_state(p.term.tx_state));
}

void restore_receive_screen(Program& p, int saved_kbd_state) {
  restore_upper_screen(p, saved_kbd_state);
  if (p.buf.recv.wrapped) clear_receive_window(p);
  else redraw_receive_window(p);
}

void clear_receive_window(Program& p) { clear_rows(p, 2, 15, p.disp.receive); }
void clear_type_window(Program& p) { clear_rows(p, 19, 24, p.disp.type); }
void clear_help_area(Program& p) { clear_rows(p, 3, 14, p.disp.frame); }
void clear_upper_area(Program& p) { clear_rows(p, 3, 8, p.disp.frame); }
void clear_top_block(Program& p, bool receive_colours) {
  clear_rows(p, 2, 9, receive_colours ? p.disp.receive : p.disp.type);
}

// Uses the receive and plain type templates outright instead of asking the current states, and
// clears the screen first because everything after it draws on top.
void draw_terminal_screen(Program& p) {
  clear_screen(p);
  line_wrap(p, false);
  set_border(p, p.cfg.working.border == 1 ? 7 : 0);
  draw_title_line(p);
  clear_receive_window(p);
  draw_receive_variant(p, RecvVariant::kReceive);
  fill_cells(p, 17, 1, 80, 7, 0, 0, 0, ' ');
  grey(p, 18, 1, cp(kTypeLines[0]));
  show_type_fields(p);
  clear_type_window(p);
  draw_function_key_line(p);
}

// The result is either a constant or the caller's own buffer, so that buffer must outlive the use
// of the pointer. Zone letter E with daylight 1 gives EDT.
const char* zone_text(const Program& p, char buffer[4]) {
  if (p.pf.clock.utc()) return "UTC";
  buffer[0] = static_cast<char>(p.cfg.working.zone);
  buffer[1] = p.cfg.working.daylight == 1 ? 'D' : 'S';
  buffer[2] = 'T';
  buffer[3] = 0;
  return buffer;
}

void clock_update(Program& p) {
  DosTime t = p.pf.clock.dos_time();
  // Tests for a different second, not an elapsed one, so many passes within one second draw the
  // time once.
  if (t.second != p.term.shown_second) {
    show_time(p, t);
    DosDate d = p.pf.clock.dos_date();
    if (d.day != p.term.shown_day) show_date(p, d);
    // A lost or returned serial device is said on row 17 (not over a
    // full-screen mode, which owns that row, nor over a line input being
    // typed there: it is said once the input is done).
    if (p.term.kbd_state != kKbdFull && !p.in.line_input_active) show_line_problem(p);
    printer_watch(p);  // printer commands whose jobs have ended
  }

  TermState& s = p.term;
  // An echo change made in a full-screen mode or while printing stays pending, since shown_echo is
  // left alone and a later call still sees the difference.
  if (s.printer_echo == s.shown_echo || s.kbd_state == kKbdFull || s.printing) return;
  s.shown_echo = s.printer_echo;
  if (s.printer_echo) {
    if (!printer_ready(p)) {
      // Not ready: echo goes off again; the next update shows that.
      s.printer_echo = false;
      return;
    }
    print_char(p, '\r');
    print_char(p, '\n');
  }
  draw_receive_status(p);
}

void redraw_receive_window(Program& p) {
  const RecvBuffer& r = p.buf.recv;
  // A wrapped buffer leaves the window untouched here, so callers clear it themselves in that
  // case.
  if (r.wrapped) return;
  clear_receive_window(p);
  if (r.received < 3) return;
  int rows = 0;
  // The 14 rows asked for match window rows 2 to 15; rows receives the number that the page
  // drawing is then given.
  uint32_t start = last_page_start(r.data.get(), r.write_pos, 14, &rows);
  draw_text_page(p, r.data.get(), r.write_pos, start, rows, p.disp.receive);
}

}  // namespace zt
