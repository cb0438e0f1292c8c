// Print mode's menus in the menu area: the main menu with its sources (the
// pix buffer, the receive buffer, the block chosen in the receive buffer)
// and their refusals, the information page, the sub-menu with the auto
// linefeed and Alt-W, the whole and the fill print with their frames, and
// the printer notices. Each print is one print job.
#include "view/print_mode.h"

#include <cstdlib>
#include <string>

#include "console/screen.h"
#include "frame/program.h"
#include "frame/status.h"
#include "link/dosio.h"
#include "link/serial.h"
#include "link/timers.h"
#include "platform/keyboard.h"
#include "transmit/pix.h"
#include "view/menu_area.h"
#include "view/print_loop.h"

namespace zt {

namespace {

constexpr uint8_t kEsc = 27;

const char* const kTitle = "               ════  PRINT RX/TX BUFFER OR  'BLOCK'  MODE  ════                 ";
const char* const kPressKey = "══════════════════════════════════ PRESS KEY ═══════════════════════════════════";
const char* const kDoubleLine = "════════════════════════════════════════════════════════════════════════════════";
const char* const kInfoTitle = "                       INFORMATION FOR USING PRINTING MODE                      ";
const char* const kInfoFooter = " ════════════════ PRESS ANY KEY TO RETURN TO PRINTING MODE MENU ═══════════════ ";
const char* const kAbortLine = "=== ABORT PRINTING - PRESS  <ESC> ===";
const char* const kFillKey = "       PRESS ANY KEY TO CONTINUE          ";

enum class Source { kPix, kReceive, kBlock };

void open_main_menu(Program& p) {
  open_menu_page(p, kTitle, kPressKey,
                 {{3, 17, "PRINT TRANSMIT BUFFER ---------------------- T"},
                  {4, 17, "PRINT RECEIVE BUFFER ----------------------  R"},
                  {5, 17, "PRINT 'SELECTED' BLOCK --------------------- B"},
                  {6, 17, "HELP/INFORMATION -------------------------- F1"},
                  {8, 17, "ABORT PRINTING MODE ---------------------- <ESC>"}});
  set_cursor(p, 26, 82);
}

void info_page(Program& p) {
  show_help_page(p, kInfoTitle, kInfoFooter,
                 {{4, 1, "PRINT XMIT BUFF:  ABILITY TO PRINT ALL OR PART (FILL) OF BUFFER - AUTO LF OPTION"},
                  {5, 1, "PRINT RECV BUFF:  SAME OPTIONS AVAILABLE AS PRINTING THE TRANSMIT BUFFER ABOVE  "},
                  {6, 1, "PRINT SELECTED 'BLOCK':  AGAIN, THE SAME OPTIONS AS THOSE MENTIONED ABOVE       "},
                  {8, 1, "THIS MODE WILL STOP KEYBOARD XMISSION -- IN RX MODE - NO CHARACTERS WILL BE LOST"}});
}

// Returns the text a source prints, or false after its refusal notice.
bool source_text(Program& p, Source s, TextRange* out) {
  switch (s) {
    case Source::kPix:
      if (!p.pix.name[0]) {
        menu_notice_over(p, kXmitEmptyText);
        return false;
      }
      *out = pix_text(p);
      return true;
    case Source::kReceive:
      if (p.buf.recv.wrapped) {
        menu_notice(p, kRolloverText);
        draw_receive_status(p);
        return false;
      }
      if (p.buf.recv.received <= 1) {
        menu_notice_over(p, kRecvEmptyText);
        return false;
      }
      *out = recv_text(p);
      return true;
    case Source::kBlock:
      return recv_block(p, out, true);
  }
  return false;
}

// The rows while a print runs.
void printing_page(Program& p, const char* what) {
  menu_page(p, kTitle, kDoubleLine, {{5, 24, what}, {7, 21, kAbortLine}});
}

const char* const kOffLine = " PRINTER OFF LINE -- OR IN SOME ERROR CONDITION ";

// Departure: the print job ends with the print, and a printer command is
// waited for (about 3 s at most) to hand it on: one that ends badly (a
// spooler that refuses the job, a command that is not there) has lost the
// print, which counts as the printer going off line. Its bytes fitted in
// the pipe, so nothing in the print itself showed the failure.
void print_whole(Program& p, const TextRange& r) {
  printing_page(p, "*** PRINTING COMPLETE BUFFER ***");
  print_range(p, r);
  if (!end_print_job(p) || !printer_ready(p)) menu_notice_over(p, kOffLine, NoticeTone::Printer);
}

// A fill's cancel notice: the text at row 5, the key line at row 7.
void fill_cancelled(Program& p, int col, const char* text) {
  write_text(p, 5, col, p.disp.frame, text);
  write_text(p, 7, 20, p.disp.frame, kFillKey);
  error_tone(p);
  menu_key(p);
}

// Reads one fill line number at row, from column 58. Returns false after
// the cancel notice (Esc or an empty field).
bool fill_line(Program& p, int row, const char* label, uint32_t* line) {
  write_text(p, row, 20, p.disp.frame, label);
  char digits[9] = {};
  p.pix.field_column = 58;
  if (fill_line_field(p, row, digits) == 27) {
    fill_cancelled(p, 12, "FILL PRINT MODE CANCELLED -- EMPTY INPUT STRING RETURNED");
    return false;
  }
  *line = static_cast<uint32_t>(std::atoi(digits));
  return true;
}

// Asks for the fill's lines and finds them in the range. Returns false
// after a notice.
bool ask_fill(Program& p, const TextRange& r, TextRange* fill) {
  menu_page(p, kTitle, kDoubleLine);
  uint32_t first = 0, last = 0, from = 0, to = 0;
  if (!fill_line(p, 5, "ENTER START LINE OF 'FILL' TO PRINT:  ", &first)) return false;
  if (!fill_line(p, 7, " ENTER LAST LINE OF 'FILL' TO PRINT:  ", &last)) return false;
  if (!fill_range(r, first, last, p.print.tilde, &from, &to)) {
    fill_cancelled(p, 7, "FILL PRINT MODE CANCELLED -- MAY BE CAUSED BY START LINE > BUFFER");
    return false;
  }
  *fill = r.part(from, to);
  return true;
}

void print_fill(Program& p, const TextRange& r) {
  TextRange fill;
  if (!ask_fill(p, r, &fill)) return;
  printing_page(p, "*** PRINTING PARTIAL BUFFER ***");
  auto frame = [&p](const char* text) {
    if (!printer_ready(p)) return;
    for (; *text; ++text) print_char(p, static_cast<uint8_t>(*text));
  };
  frame("\r\n\n\n\r\r");
  print_range(p, fill);
  frame("\r\n\n\n\r \r");
  // Departure: a fill lost by its printer command (above) is said with the
  // whole print's off-line notice; a printer that went off line during
  // the fill stops it without a notice, as before.
  if (!end_print_job(p)) menu_notice_over(p, kOffLine, NoticeTone::Printer);
}

void show_linefeed(Program& p) { write_text(p, 3, 47, p.disp.frame, p.print.auto_linefeed ? "ON " : "OFF"); }

// The sub-menu of a chosen source: Space toggles the auto linefeed, Alt-W
// turns the tilde's page skip on, A prints the whole range, B a fill.
void sub_menu(Program& p, const TextRange& r) {
  menu_page(p, kTitle, kPressKey,
            {{3, 31, "AUTO LINEFEED:  "},
             {5, 17, "TOGGLE AUTO LINEFEED -------------------- <SPACE>"},
             {6, 17, "PRINT COMPLETE BUFFER OR BLOCK ------------- A"},
             {7, 17, "PRINT PARTIAL (FILL) OF BUFFER OR BLOCK ---- B"},
             {8, 17, "ABORT THIS MENU WITHOUT PRINTING --------- <ESC>"}});
  show_linefeed(p);
  high_tone(p);
  for (;;) {
    KeyPress k = menu_key(p);
    if (k.is_ext(scan::kAltW)) {
      p.print.tilde = true;
      continue;
    }
    if (k.extended) continue;
    switch (k.ch) {
      case ' ':
        p.print.auto_linefeed = !p.print.auto_linefeed;
        show_linefeed(p);
        break;
      case kEsc:
        return;
      case 'A':
      case 'a':
        if (printer_ready(p)) print_whole(p, r);
        printer_job_end(p);
        return;
      case 'B':
      case 'b':
        print_fill(p, r);
        printer_job_end(p);
        return;
      default:
        break;
    }
  }
}

// The main menu until Esc or the printer not being ready.
void main_menu(Program& p) {
  for (;;) {
    p.print.auto_linefeed = false;
    menu_page(p, kTitle, kPressKey);
    if (!printer_ready(p)) {
      printer_not_ready_page(p);
      return;
    }
    open_main_menu(p);
    for (bool redraw = false; !redraw;) {
      KeyPress k = menu_key(p);
      Source s;
      if (k.is_ext(scan::kF1)) {
        info_page(p);
        break;
      }
      if (k.extended) continue;
      switch (k.ch) {
        case kEsc: return;
        case 'T': case 't': s = Source::kPix; break;
        case 'R': case 'r': s = Source::kReceive; break;
        case 'B': case 'b': s = Source::kBlock; break;
        default: continue;
      }
      TextRange r;
      if (source_text(p, s, &r)) sub_menu(p, r);
      redraw = true;
    }
  }
}

}  // namespace

void printer_not_ready_page(Program& p) {
  menu_notice(p,
              {{4, 12, "PRINTER IS EITHER OFF LINE -OR- IN SOME ERROR CONDITION"},
               {6, 16, "PRESS <ANY KEY> TO RETURN TO NORMAL RECEIVE MODE"}},
              NoticeTone::Printer);
}

void print_mode(Program& p) {
  TermState& t = p.term;
  int saved_kbd = t.kbd_state;
  // Departure: keyboard state 4 while print mode runs, as under the other
  // menus. The print loop runs terminal-loop passes, and in any other state
  // those would take F3, F5, F8, F9 or Ctrl-P and open a second mode or an
  // echo session in the middle of a print.
  t.kbd_state = kKbdFull;
  t.printing = true;
  p.rx.top_row = kMenuWindowTop;  // the not-ready page too stands over the window
  printer_new_attempt(p);
  main_menu(p);
  printer_job_end(p);
  t.printing = false;
  t.kbd_state = saved_kbd;
  leave_menu_area(p, saved_kbd);
  p.buf.entry.text->cursor_row = 24;
}

}  // namespace zt
