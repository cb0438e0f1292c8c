// The Edit/View menu in the menu area (rows 2 to 9) while the receive
// window goes on in rows 10 to 15. M edits a message port; R and T view
// the receive buffer and the pix buffer; D lists a directory; F1 shows
// the menu's help page.
#include "view/editview.h"

#include "console/input.h"
#include "console/screen.h"
#include "files/directory.h"
#include "frame/program.h"
#include "frame/status.h"
#include "frame/typing.h"
#include "link/dosio.h"
#include "link/timers.h"
#include "platform/keyboard.h"
#include "transmit/msgports.h"
#include "view/notices.h"
#include "view/viewer.h"

namespace zt {

namespace {

constexpr uint8_t kEsc = 27;
constexpr int kMenuTop = 10;     // receive window top while the menu shows
constexpr int kNormalTop = 2;

// Rows 2 and 9, which the rollover notice shows too.
void draw_heading(Program& p) {
  write_text(p, 2, 1, p.disp.heading, cp("                       ════  SELECT EDIT/VIEW MODE  ════                        "));
  write_text(p, 9, 1, p.disp.heading, cp("══════════════════════════════════ PRESS KEY ═══════════════════════════════════"));
}

void draw_menu(Program& p) {
  clear_upper_area(p);
  draw_heading(p);
  const AttrSet& f = p.disp.frame;
  write_text(p, 3, 17, f, "EDIT MESSAGE PORTS ------------------------- M");
  write_text(p, 4, 17, f, "VIEW RECEIVE/TRANSMIT BUFFERS ------------- R/T");
  write_text(p, 5, 17, f, "DISPLAY DRIVE DIRECTORY -------------------- D");
  write_text(p, 6, 17, f, "HELP/INFORMATION -------------------------- F1");
  write_text(p, 8, 17, f, "ABORT EDIT/VIEW MODE --------------------- <ESC>");
  fill_cells(p, 25, 1, 80, 0, 7, 0, 0, ' ');
  high_tone(p);
  p.rx.top_row = kMenuTop;
}

void help_page(Program& p) {
  clear_upper_area(p);
  write_text(p, 2, 1, p.disp.heading, "                    KEY INFORMATION FOR USING EDIT/VIEW MODE                    ");
  write_text(p, 9, 1, p.disp.heading, "=============== PRESS ANY KEY TO RETURN TO EDIT/VIEW BUFFER MENU ===============");
  const AttrSet& f = p.disp.frame;
  write_text(p, 4, 1, f, "EDIT MSG PORTS: ENTERING ANOTHER MSG PORT IS NOT ALLOWED. <ESC> SAME AS 'N' INPT");
  write_text(p, 5, 1, f, "VIEW RX/TX BUFF: ^Q/Z START/END SCRN, ^W/X PREV/NEXT SCRN. <ESC> EXIT TO RX MODE");
  write_text(p, 6, 1, f, "  YOU CAN ALSO USE HOME/END AND PAGEUP/PAGEDN IN PLACE OF KEYS MENTIONED ABOVE  ");
  write_text(p, 7, 1, f, "DISPLAY DRIVE DIRECTORY: SHOWS DEFAULT - YOU CAN BACKUP AND ENTER ANY DRIVE/PATH");
  set_cursor(p, 26, 82);
  key_wait(p);
}

void rollover(Program& p) {
  draw_heading(p);
  rollover_notice(p);
}

// The state before the menu opened: type or break mode while a
// transmission runs, receive otherwise.
int kbd_state_before(const Program& p) { return p.term.tx_state == kTxReceive ? kKbdReceive : kKbdType; }

// After a viewer: the upper screen and the receive window from the buffer,
// or a cleared window once the buffer has wrapped.
void after_viewer(Program& p) {
  restore_upper_screen(p, kbd_state_before(p));
  if (p.buf.recv.wrapped) clear_receive_window(p);
  else redraw_receive_window(p);
}

void view_receive_buffer(Program& p) {
  if (p.buf.recv.wrapped) return rollover(p);
  if (p.buf.recv.received < 2) return recv_empty_notice(p);
  buffer_viewer(p, ViewMode::kReceive);
  after_viewer(p);
  // Departure: a wrap ends the viewer without setting the receive
  // window's top row to 2; it keeps the menu's row 10 while the rollover
  // notice waits, so that text received meanwhile scrolls below the notice
  // instead of over it.
  if (p.buf.recv.wrapped) rollover(p);
}

void view_pix_buffer(Program& p) {
  if (!p.pix.name[0]) return xmit_empty_notice(p);
  buffer_viewer(p, ViewMode::kPix);
  after_viewer(p);
}

void leave_menu(Program& p) {
  clear_top_block(p, true);
  draw_function_key_line(p);
  p.rx.top_row = kNormalTop;
  restore_upper_screen(p, kbd_state_before(p));
  if (!p.buf.recv.wrapped) redraw_receive_window(p);
  put_entry_cursor(p);
}

}  // namespace

void edit_view_menu(Program& p) {
  int saved_kbd = p.term.kbd_state;
  p.term.kbd_state = kKbdFull;
  draw_menu(p);
  for (;;) {
    KeyPress k = key_wait_at(p, 26, 82);
    if (k.is_ext(scan::kF1)) {
      help_page(p);
      draw_menu(p);
      continue;
    }
    if (k.extended) continue;
    switch (k.ch) {
      case 'M': case 'm':
        port_number_prompt(p);
        draw_menu(p);
        break;
      case 'R': case 'r':
        view_receive_buffer(p);
        draw_menu(p);
        break;
      case 'T': case 't':
        view_pix_buffer(p);
        draw_menu(p);
        break;
      case 'D': case 'd':
        directory_path_prompt(p);
        draw_menu(p);
        break;
      case kEsc:
        leave_menu(p);
        p.term.kbd_state = saved_kbd;
        return;
      default:
        break;
    }
  }
}

}  // namespace zt
