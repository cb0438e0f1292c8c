#pragma once
// The menu area (rows 2 to 9) that the menus over the receive window share:
// row 2 a title and row 9 a footer in the heading set, rows 3 to 8 the body
// in the frame set, while the receive window goes on in rows 10 to 15; the
// notices shown there, among them the buffer viewer's three "FUNCTION
// UNUSABLE" ones; and the way back to the terminal screen. Texts are UTF-8
// literals (box characters included), written as code page 437.
#include <initializer_list>

#include "link/dosio.h"

namespace zt {

struct Program;

constexpr int kMenuWindowTop = 10;  // receive window top while a menu shows

inline constexpr const char* kRolloverText = " RECEIVE BUFFER ROLLOVER --- FUNCTION UNUSABLE ";
inline constexpr const char* kRolloverCountText = " BUFFER NOW CONTAINS THE LAST 65,500 CHARACTERS RECEIVED ";
inline constexpr const char* kRecvEmptyText = " RECEIVE BUFFER EMPTY ------ FUNCTION UNUSABLE ";
inline constexpr const char* kXmitEmptyText = " TRANSMIT BUFFER EMPTY ----- FUNCTION UNUSABLE ";
inline constexpr const char* kPressAnyKeyText = "           PRESS ANY KEY TO CONTINUE           ";

struct MenuLine {
  int row, col;
  const char* text;
};

// Writes the title on row 2 and the footer on row 9 in the heading set.
void menu_heading(Program& p, const char* title, const char* footer);
// Clears rows 3-8 with the frame attribute byte, writes the title and the
// footer, then the lines in the frame set.
void menu_page(Program& p, const char* title, const char* footer, std::initializer_list<MenuLine> lines = {});
// A menu's page: menu_page, row 25 blanked in black on light grey, the
// high tone, and the receive window's top row 10.
void open_menu_page(Program& p, const char* title, const char* footer, std::initializer_list<MenuLine> lines);
// A help page: menu_page, then a key wait as menu_key has it.
void show_help_page(Program& p, const char* title, const char* footer, std::initializer_list<MenuLine> lines);

// The tone of a notice: the error tone, or the printer's not-ready tone,
// which sounds once for a failure (none where the failed ready test before
// the notice has sounded it, link/serial.h).
enum class NoticeTone { Sound, Printer };

// A notice in the body: clears rows 3-8, writes the lines in the frame set,
// sounds the error tone and waits for a key as menu_key has it. Rows 2 and
// 9 are left as they are.
void menu_notice(Program& p, std::initializer_list<MenuLine> lines, NoticeTone tone = NoticeTone::Sound);
// The same with the text at row 4, column 16 and "PRESS ANY KEY TO
// CONTINUE" at row 6, column 16.
void menu_notice(Program& p, const char* text);
// The same written over the page as it stands: rows 3-8 are not cleared
// first (print mode's notices).
void menu_notice_over(Program& p, const char* text, NoticeTone tone = NoticeTone::Sound);
// The receive buffer has rolled over: its three lines at rows 4 to 6.
void rollover_notice(Program& p);
// The receive buffer holds fewer than two characters (rows 4 and 5, column 18).
void recv_empty_notice(Program& p);
// The pix buffer is empty (rows 4 and 5, column 18).
void xmit_empty_notice(Program& p);

// Waits for a key with the clock and receive step running and the cursor
// hidden at row 26, column 82. Returns the key.
KeyPress menu_key(Program& p);
// Back to the terminal screen: the function-key line on row 25, the
// receive window's top row 2, the upper screen and status row for the
// keyboard state the menu was opened from, the receive window redrawn
// from the buffer unless it has wrapped, the cursor at the text entry.
void leave_menu_area(Program& p, int saved_kbd_state);

}  // namespace zt
