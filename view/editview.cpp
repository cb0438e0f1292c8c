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
#include "view/menu_area.h"
#include "view/viewer.h"

namespace zt {

namespace {

constexpr uint8_t kEsc = 27;

// Rows 2 and 9, which the rollover notice shows too.
const char* const kTitle = "                       ════  SELECT EDIT/VIEW MODE  ════                        ";
const char* const kFooter = "══════════════════════════════════ PRESS KEY ═══════════════════════════════════";

void draw_menu(Program& p) {
  open_menu_page(p, kTitle, kFooter,
                 {{3, 17, "EDIT MESSAGE PORTS ------------------------- M"},
                  {4, 17, "VIEW RECEIVE/TRANSMIT BUFFERS ------------- R/T"},
                  {5, 17, "DISPLAY DRIVE DIRECTORY -------------------- D"},
                  {6, 17, "HELP/INFORMATION -------------------------- F1"},
                  {8, 17, "ABORT EDIT/VIEW MODE --------------------- <ESC>"}});
}

void help_page(Program& p) {
  show_help_page(p, "                    KEY INFORMATION FOR USING EDIT/VIEW MODE                    ",
                 "=============== PRESS ANY KEY TO RETURN TO EDIT/VIEW BUFFER MENU ===============",
                 {{4, 1, "EDIT MSG PORTS: ENTERING ANOTHER MSG PORT IS NOT ALLOWED. <ESC> SAME AS 'N' INPT"},
                  {5, 1, "VIEW RX/TX BUFF: ^Q/Z START/END SCRN, ^W/X PREV/NEXT SCRN. <ESC> EXIT TO RX MODE"},
                  {6, 1, "  YOU CAN ALSO USE HOME/END AND PAGEUP/PAGEDN IN PLACE OF KEYS MENTIONED ABOVE  "},
                  {7, 1, "DISPLAY DRIVE DIRECTORY: SHOWS DEFAULT - YOU CAN BACKUP AND ENTER ANY DRIVE/PATH"}});
}

void rollover(Program& p) {
  menu_heading(p, kTitle, kFooter);
  rollover_notice(p);
}

// The state before the menu opened: type or break mode while a
// transmission runs, receive otherwise.
int kbd_state_before(const Program& p) { return p.term.tx_state == kTxReceive ? kKbdReceive : kKbdType; }

void view_receive_buffer(Program& p) {
  if (p.buf.recv.wrapped) return rollover(p);
  if (p.buf.recv.received < 2) return recv_empty_notice(p);
  buffer_viewer(p, ViewMode::kReceive);
  restore_receive_screen(p, kbd_state_before(p));
  // Departure: a wrap ends the viewer without setting the receive
  // window's top row to 2; it keeps the menu's row 10 while the rollover
  // notice waits, so that text received meanwhile scrolls below the notice
  // instead of over it.
  if (p.buf.recv.wrapped) rollover(p);
}

void view_pix_buffer(Program& p) {
  if (!p.pix.name[0]) return xmit_empty_notice(p);
  buffer_viewer(p, ViewMode::kPix);
  restore_receive_screen(p, kbd_state_before(p));
}

}  // namespace

void edit_view_menu(Program& p) {
  int saved_kbd = p.term.kbd_state;
  p.term.kbd_state = kKbdFull;
  draw_menu(p);
  for (;;) {
    KeyPress k = menu_key(p);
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
        leave_menu_area(p, kbd_state_before(p));
        p.term.kbd_state = saved_kbd;
        return;
      default:
        break;
    }
  }
}

}  // namespace zt
