#pragma once
// The terminal screen's fixed layout: the title line with date, time and
// the pix fields, the receive status line (row 16) and the type status line
// (row 18) in all their variants, the function-key line (row 25) for each
// shift state, the clock, the window clears and the redraws after modes
// that borrowed parts of the screen. The page drawing of stored text that
// the receive-window redraw and the buffer viewer share is in page_draw.h.
#include <cstdint>

#include "frame/page_draw.h"

namespace zt {

struct Program;
struct AttrSet;
struct TypeText;

// Draws the whole terminal screen in the receive state.
void draw_terminal_screen(Program& p);
// Shows the time every second and the date when the day changes; follows
// printer echo changes (tests the printer when echo was turned on) and
// redraws the receive status line for them.
void clock_update(Program& p);
// Returns the time zone as the date and time texts name it, three letters:
// the time-zone letter and "DT" (daylight-time setting 1) or "ST", or
// "UTC" while the clock runs on UTC (the host setting time = utc, which
// leaves the settings as they are).
const char* zone_text(const Program& p, char buffer[4]);

// Writes the function-key line for the remembered shift state (the normal
// line for none, and for Shift unless the Shift key-line setting is 1).
void draw_function_key_line(Program& p);
// Writes the function-key line of a shift state (0 none, 1 Shift, 2 Ctrl,
// 3 Alt) on the function-key background.
void draw_key_line(Program& p, int shift);

// Writes the title line, the pix name and fill fields when a pix file is
// loaded, and the date and time.
void draw_title_line(Program& p);
// Writes the title line's pix fields while a pix file is loaded: the pix
// name from column 18 and the fill note at column 43 ("* FILL S:%4d
// E:%4d" with the start and end lines, or 21 blanks without a fill).
void draw_pix_fields(Program& p);
// Writes the receive status line for the transmit state with its fields.
void draw_receive_status(Program& p);
// Redraws rows 16-18 and 25 for the current states (after a transmission:
// the receive state): the receive status line, the blank ticker row, the
// type status line and the function-key line.
void show_receive_state(Program& p);
// Writes the type status line for the keyboard and transmit state with the
// text-entry count, line and column, and the function-key line.
void draw_type_status(Program& p);
// Writes a count right-aligned in six columns ("%6ld") at row, col in
// black on light grey, as the status lines show their counts.
void show_count(Program& p, int row, int col, long n);
// Writes the count ("%6d", column 15), line (column 67) and column (column
// 76) of a typed text on a type status line.
void show_text_fields(Program& p, int row, const TypeText& t);
// Writes the text-entry count, line and column on the type status line.
void show_type_fields(Program& p);
// Row 16 fields: the speed ("%3d", column 61) and the mode name (column 72).
void show_speed(Program& p);
void show_mode_name(Program& p);
// After a full-screen mode: clears rows 2-9 in the receive colours, writes
// the title line with the pix fields and the date, and the receive status
// line for the keyboard state saved before the mode.
void restore_upper_screen(Program& p, int saved_kbd_state);
// After a mode that covered the receive window: restore_upper_screen, then
// the receive window drawn again from the receive buffer, or only cleared
// once the buffer has wrapped.
void restore_receive_screen(Program& p, int saved_kbd_state);

// Window clears with the attribute byte of their set.
void clear_receive_window(Program& p);   // rows 2-15, receive set
void clear_type_window(Program& p);      // rows 19-24, type set
void clear_help_area(Program& p);        // rows 3-14, frame set
void clear_upper_area(Program& p);       // rows 3-8, frame set
void clear_top_block(Program& p, bool receive_colours);  // rows 2-9, type or receive set

// Redraws the receive window from the receive buffer: nothing when the
// buffer has wrapped, only a clear with fewer than 3 characters stored,
// otherwise the last 14 rows of text ending at the write position.
void redraw_receive_window(Program& p);

}  // namespace zt
