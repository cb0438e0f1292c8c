#include "view/menu_area.h"

#include "console/input.h"
#include "console/screen.h"
#include "frame/program.h"
#include "frame/status.h"
#include "frame/typing.h"
#include "link/timers.h"

namespace zt {

namespace {
const char* const kPressAnyKey = "           PRESS ANY KEY TO CONTINUE           ";
}  // namespace

void menu_page(Program& p, const char* title, const char* footer) {
  clear_upper_area(p);
  write_text(p, 2, 1, p.disp.heading, cp(title));
  write_text(p, 9, 1, p.disp.heading, cp(footer));
}

void menu_notice(Program& p, const char* text) {
  clear_upper_area(p);
  write_text(p, 4, 16, p.disp.frame, cp(text));
  write_text(p, 6, 16, p.disp.frame, kPressAnyKey);
  error_tone(p);
  menu_key(p);
}

KeyPress menu_key(Program& p) { return key_wait_at(p, 26, 82); }

void leave_menu_area(Program& p, int saved_kbd_state) {
  draw_function_key_line(p);
  p.rx.top_row = 2;
  restore_upper_screen(p, saved_kbd_state);
  if (!p.buf.recv.wrapped) redraw_receive_window(p);
  put_entry_cursor(p);
}

}  // namespace zt
