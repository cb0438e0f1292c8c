// Print mode's menus in the menu area: the main menu with its sources (the
// pix buffer, the receive buffer, the block chosen in the receive buffer)
// and their refusals, the information page, the sub-menu with the auto
// linefeed and Alt-W, the whole and the fill print with their frames, and
// the printer notices. Each print is one print job.
#include "view/print_mode.h"

#include <string>

#include "console/screen.h"
#include "frame/program.h"
#include "frame/status.h"
#include "link/dosio.h"
#include "link/serial.h"
#include "link/timers.h"
#include "platform/keyboard.h"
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

enum class Source { kPix, kReceive, kBlock };

// The printer is not ready when the menu would show: said, then print
// mode closes.
void not_ready_page(Program& p) {
  const AttrSet& f = p.disp.frame;
  write_text(p, 4, 12, f, "PRINTER IS EITHER OFF LINE -OR- IN SOME ERROR CONDITION");
  write_text(p, 6, 16, f, "PRESS <ANY KEY> TO RETURN TO NORMAL RECEIVE MODE");
  error_tone(p);
  menu_key(p);
}

void draw_main_menu(Program& p) {
  const AttrSet& f = p.disp.frame;
  write_text(p, 3, 17, f, "PRINT TRANSMIT BUFFER ---------------------- T");
  write_text(p, 4, 17, f, "PRINT RECEIVE BUFFER ----------------------  R");
  write_text(p, 5, 17, f, "PRINT 'SELECTED' BLOCK --------------------- B");
  write_text(p, 6, 17, f, "HELP/INFORMATION -------------------------- F1");
  write_text(p, 8, 17, f, "ABORT PRINTING MODE ---------------------- <ESC>");
  fill_cells(p, 25, 1, 80, 0, 7, 0, 0, ' ');
  high_tone(p);
  set_cursor(p, 26, 82);
}

void info_page(Program& p) {
  menu_page(p, kInfoTitle, kInfoFooter);
  const AttrSet& f = p.disp.frame;
  write_text(p, 4, 1, f, "PRINT XMIT BUFF:  ABILITY TO PRINT ALL OR PART (FILL) OF BUFFER - AUTO LF OPTION");
  write_text(p, 5, 1, f, "PRINT RECV BUFF:  SAME OPTIONS AVAILABLE AS PRINTING THE TRANSMIT BUFFER ABOVE  ");
  write_text(p, 6, 1, f, "PRINT SELECTED 'BLOCK':  AGAIN, THE SAME OPTIONS AS THOSE MENTIONED ABOVE       ");
  write_text(p, 8, 1, f, "THIS MODE WILL STOP KEYBOARD XMISSION -- IN RX MODE - NO CHARACTERS WILL BE LOST");
  menu_key(p);
}

// Returns the text a source prints, or false after its refusal notice.
bool source_text(Program& p, Source s, TextRange* out) {
  switch (s) {
    case Source::kPix:
      if (!p.pix.name[0]) {
        menu_notice(p, " TRANSMIT BUFFER EMPTY ----- FUNCTION UNUSABLE ");
        return false;
      }
      *out = pix_text(p);
      return true;
    case Source::kReceive:
      if (p.buf.recv.wrapped) {
        menu_notice(p, " RECEIVE BUFFER ROLLOVER --- FUNCTION UNUSABLE ");
        draw_receive_status(p);
        return false;
      }
      if (p.buf.recv.received <= 1) {
        menu_notice(p, " RECEIVE BUFFER EMPTY ------ FUNCTION UNUSABLE ");
        return false;
      }
      *out = recv_text(p);
      return true;
    case Source::kBlock:
      switch (recv_block(p, out)) {
        case BlockCheck::kReceive: return true;
        case BlockCheck::kNotMarked: menu_notice(p, " BLOCK HAS NOT BEEN MARKED - FUNCTION UNUSABLE "); return false;
        case BlockCheck::kOtherBuffer: menu_notice(p, " BLOCK PRINTING WORKS -ONLY- WITH RECEIVE BUFF "); return false;
      }
  }
  return false;
}

// The rows while a print runs.
void printing_page(Program& p, const char* what) {
  write_text(p, 9, 1, p.disp.heading, cp(kDoubleLine));
  clear_upper_area(p);
  write_text(p, 5, 24, p.disp.frame, what);
  write_text(p, 7, 21, p.disp.frame, kAbortLine);
}

void print_whole(Program& p, const TextRange& r) {
  printing_page(p, "*** PRINTING COMPLETE BUFFER ***");
  print_range(p, r);
  if (!printer_ready(p)) menu_notice(p, " PRINTER OFF LINE -- OR IN SOME ERROR CONDITION ");
}

void show_linefeed(Program& p, int col) {
  write_text(p, 3, col, p.disp.frame, p.print.auto_linefeed ? "ON " : "OFF");
}

// The sub-menu of a chosen source: Space toggles the auto linefeed, Alt-W
// turns the tilde's page skip on, A prints the whole range, B a fill.
void sub_menu(Program& p, const TextRange& r) {
  clear_upper_area(p);
  const AttrSet& f = p.disp.frame;
  write_text(p, 3, 31, f, "AUTO LINEFEED:  ");
  show_linefeed(p, 47);
  write_text(p, 5, 17, f, "TOGGLE AUTO LINEFEED -------------------- <SPACE>");
  write_text(p, 6, 17, f, "PRINT COMPLETE BUFFER OR BLOCK ------------- A");
  write_text(p, 7, 17, f, "PRINT PARTIAL (FILL) OF BUFFER OR BLOCK ---- B");
  write_text(p, 8, 17, f, "ABORT THIS MENU WITHOUT PRINTING --------- <ESC>");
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
        show_linefeed(p, 47);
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
        // The fill print comes with the fill line-number field.
        refusal_tone(p);
        break;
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
      not_ready_page(p);
      return;
    }
    draw_main_menu(p);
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

void print_mode(Program& p) {
  TermState& t = p.term;
  int saved_kbd = t.kbd_state;
  t.kbd_state = kKbdFull;
  t.printing = true;
  printer_new_attempt(p);
  p.rx.top_row = kMenuWindowTop;
  main_menu(p);
  printer_job_end(p);
  t.printing = false;
  t.kbd_state = saved_kbd;
  leave_menu_area(p, saved_kbd);
  p.buf.entry.text->cursor_row = 24;
}

}  // namespace zt
