#pragma once
// The terminal screen's fixed layout: title line, status lines, function-key
// line, the clock, redraws and the help pages.
namespace zt {

struct Program;

// Draws the whole terminal screen.
void draw_terminal_screen(Program& p);
// Shows the time every second and the date when the day changes; follows
// printer echo changes.
void clock_update(Program& p);
// Writes the function-key line for the current shift state.
void draw_function_key_line(Program& p);

}  // namespace zt
