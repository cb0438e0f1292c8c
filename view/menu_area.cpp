/*
 * Draws the pages and notices that menus put over the upper screen, and brings the terminal screen
 * back afterwards. A menu opens with open_menu_page, which moves the receive window's top row
 * down, and must finish with leave_menu_area, which moves it back up. Help pages and notices in
 * between wait in menu_key and leave their text standing, so the menu has to draw its page again.
 */
#include "view/menu_area.h"

#include "console/input.h"
#include "console/screen.h"
#include "frame/program.h"
#include "frame/status.h"
#include "frame/typing.h"
#include "link/serial.h"
#include "link/timers.h"

namespace zt {

namespace {

void write_lines(Program& p, std::initializer_list<MenuLine> lines) {
  for (const MenuLine& l : lines) write_text(p, l.row, l.col, p.disp.frame, cp(l.text));
}

// A notice's lines, its tone and the key wait.
void notice(Program& p, std::initializer_list<MenuLine> lines, NoticeTone tone) {
  write_lines(p, lines);
  if (tone == NoticeTone::Sound) error_tone(p);
  else printer_failure_tone(p);
  // The key only dismisses the notice; it is dropped, so the calling menu does not act on it.
  menu_key(p);
}

}  // namespace

void menu_heading(Program& p, const char* title, const char* footer) {
  write_text(p, 2, 1, p.disp.heading, cp(title));
  write_text(p, 9, 1, p.disp.heading, cp(footer));
}

void menu_page(Program& p, const char* title, const char* footer, std::initializer_list<MenuLine> lines) {
  clear_upper_area(p);
  menu_heading(p, title, footer);
  write_lines(p, lines);
}

void open_menu_page(Program& p, const char* title, const char* footer, std::initializer_list<MenuLine> lines) {
  menu_page(p, title, footer, lines);
  // leave_menu_area puts the function-key line back on this row.
  fill_cells(p, 25, 1, 80, 0, 7, 0, 0, ' ');
  high_tone(p);
  p.rx.top_row = kMenuWindowTop;
}

void show_help_page(Program& p, const char* title, const char* footer, std::initializer_list<MenuLine> lines) {
  menu_page(p, title, footer, lines);
  menu_key(p);
}

void menu_notice(Program& p, std::initializer_list<MenuLine> lines, NoticeTone tone) {
  clear_upper_area(p);
  notice(p, lines, tone);
}

// The braced list selects the overload above, so this is not recursion; the tone defaults to
// Sound.
void menu_notice(Program& p, const char* text) { menu_notice(p, {{4, 16, text}, {6, 16, kPressAnyKeyText}}); }

void menu_notice_over(Program& p, const char* text, NoticeTone tone) {
  notice(p, {{4, 16, text}, {6, 16, kPressAnyKeyText}}, tone);
}

void rollover_notice(Program& p) {
  menu_notice(p, {{4, 16, kRolloverText}, {5, 11, kRolloverCountText}, {6, 16, kPressAnyKeyText}});
}

void recv_empty_notice(Program& p) { menu_notice(p, {{4, 18, kRecvEmptyText}, {5, 18, kPressAnyKeyText}}); }

void xmit_empty_notice(Program& p) { menu_notice(p, {{4, 18, kXmitEmptyText}, {5, 18, kPressAnyKeyText}}); }

// Row 26, column 82 lies outside the 25 by 80 screen, which hides the cursor.
KeyPress menu_key(Program& p) { return key_wait_at(p, 26, 82); }

void leave_menu_area(Program& p, int saved_kbd_state) {
  draw_function_key_line(p);
  p.rx.top_row = 2;
  restore_upper_screen(p, saved_kbd_state);
  if (!p.buf.recv.wrapped) redraw_receive_window(p);
  put_entry_cursor(p);
}

}  // namespace zt
