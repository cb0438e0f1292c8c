// Entering the editor from the terminal and going back: the empty-buffer
// notice, the place asked for received text, the set-up screen, the move to
// the pix file's drive and directory, and the way back with the receive
// ring drained.
#include "editor/scrivlet.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "console/screen.h"
#include "editor/scrivlet_keys.h"
#include "editor/scrivlet_ops.h"
#include "editor/scrivlet_screen.h"
#include "frame/program.h"
#include "frame/receive.h"
#include "frame/startup.h"
#include "frame/status.h"
#include "link/dosio.h"
#include "view/menu_area.h"

namespace zt {

namespace {

// Returns whether the pix buffer holds received text rather than a file's.
bool received_text(const char* name) {
  return strcasecmp(name, "RX-BUFFER") == 0 || strcasecmp(name, "RX-BLOCK.BUF") == 0;
}

void set_up_box(Program& p) {
  write_text(p, 10, 30, 7, 0, 0, 0, cp("╔═══════════════════╗"));
  for (int r = 11; r <= 13; ++r) write_text(p, r, 30, 7, 0, 0, 0, cp("║                   ║"));
  write_text(p, 14, 30, 7, 0, 0, 0, cp("╚═══════════════════╝"));
  write_text(p, 12, 33, 7, 0, 0, 0, "SETTING UP FILE");
}

// The editor's screen over the terminal's (the type window and row 17
// kept aside), the pix file's directory made current, the editing, and
// the terminal's lower rows back for the keyboard state the editor was
// opened from, with the ring drained.
void edit_session(Program& p, int saved_kbd) {
  p.term.printer_echo = false;  // and it stays off
  type_window(p, 0);
  save_row(p, 4, 17);
  set_border(p, 0);
  clear_screen(p);
  p.scr.editor_block_mode = false;
  draw_editor_title(p);
  draw_editor_key_line(p);
  set_up_box(p);
  hide_editor_cursor(p);
  p.pf.ui.present(p.pf.video);

  for (char* c = p.pix.name; *c; ++c) *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
  char drive[3], dir[67];
  bool entered = enter_pix_directory(p, drive, dir);
  clear_range(p, 2, 1, 23, 80, 7, 0, 0, ' ');
  if (entered) {
    edit_pix_text(p);
  } else {
    write_text(p, 5, 7, 7, 0, 0, 0, "ERROR ENCOUNTERED ATTEMPTING TO CHANGE DEFAULT DRIVE AND DIRECTORY");
    char line[100];
    std::snprintf(line, sizeof line, "drive: %s -:- path: %s", drive, dir);
    write_text(p, 6, 10, 7, 0, 0, 0, line);
    write_text(p, 7, 22, 7, 0, 0, 0, "PRESS -ANY- KEY TO RETURN TO PROGRAM");
    read_key(p);
  }

  clear_screen(p);
  set_border(p, p.cfg.working.border == 1 ? 7 : 0);
  p.term.kbd_state = saved_kbd;
  back_to_start_directory(p);
  draw_type_status(p);
  type_window(p, 1);
  save_row(p, 1, 17);
  drain_receive_ring(p);
}

}  // namespace

void pix_editor(Program& p) {
  TermState& term = p.term;
  int saved_kbd = term.kbd_state;
  term.kbd_state = kKbdFull;
  p.rx.top_row = kMenuWindowTop;
  if (!p.pix.name[0]) {
    menu_heading(p, "                   ═════ TRANSMIT (PIX) BUFFER EDIT MODE ═════                  ",
                 "════════════════════════ PRESS <ESC> TO RETURN TO RECEIVE ══════════════════════");
    fill_cells(p, 25, 1, 80, 0, 7, 0, 0, ' ');
    menu_notice(p, kXmitEmptyText);
  } else if (!received_text(p.pix.name)) {
    p.ed.backup = 2;
    p.in.in_editor = true;
    edit_session(p, saved_kbd);
  } else if (location_dialog(p)) {
    draw_title_line(p);
    p.ed.backup = 1;
    p.in.in_editor = true;
    edit_session(p, saved_kbd);
  }
  back_to_start_directory(p);
  p.in.in_editor = false;
  term.kbd_state = saved_kbd;
  leave_menu_area(p, saved_kbd);
  if (p.buf.recv.wrapped) clear_receive_window(p);
}

}  // namespace zt
