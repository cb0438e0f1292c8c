#pragma once
// The pieces that the print menu and the load menu share in the menu area
// (rows 2 to 9, the receive window going on in rows 10 to 15): the frame
// of a page, the FUNCTION UNUSABLE style notice and the way back to the
// terminal screen.
#include "link/dosio.h"

namespace zt {

struct Program;

constexpr int kMenuWindowTop = 10;  // receive window top while a menu shows

// Clears rows 3-8 and writes the title on row 2 and the footer on row 9 in
// the heading set.
void menu_page(Program& p, const char* title, const char* footer);
// Clears rows 3-8, writes the text at row 4, column 16 and "PRESS ANY KEY
// TO CONTINUE" at row 6, column 16 in the frame set, sounds the error tone
// and waits for a key (receiving meanwhile, the cursor hidden).
void menu_notice(Program& p, const char* text);
// Waits for a key with the clock and receive step running and the cursor
// hidden at row 26, column 82. Returns the key.
KeyPress menu_key(Program& p);
// Back to the terminal screen: the function-key line on row 25, the
// receive window's top row 2, the upper screen and status row for the
// keyboard state the menu was opened from, the receive window redrawn
// from the buffer unless it has wrapped, the cursor at the text entry.
void leave_menu_area(Program& p, int saved_kbd_state);

}  // namespace zt
