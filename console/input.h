#pragma once
// The operator's questions: the one-row line input, the yes/no prompt, the
// key wait and the row-17 notice. Every wait keeps reception going: each
// runs the clock update and the terminal receive step, or only the
// receive-path step while p.in.in_editor is set (the unseen key wait
// always only the latter).
#include "link/dosio.h"

namespace zt {

struct Program;
struct AttrSet;

// Edits the NUL-terminated field text (at least limit + 1 bytes; the caller
// has drawn its preset) at row, first column, with the block cursor.
// Returns 0 when accepted with Enter (the text trimmed of leading and
// trailing blanks), 27 for Esc or an empty field. Esc empties the field
// unless it holds an untouched preset of 3 or more characters. Afterwards
// the cursor is back at the text-entry cursor.
int line_input(Program& p, char* field, int first_col, int row, int limit);
// Returns 1 for Y or y, 0 for N or n; ignores every other key. Draws
// nothing.
int yes_no(Program& p, int row, int col);
// Waits for any key, running the clock and the receive step (outside the
// editor). Returns the key.
KeyPress key_wait(Program& p);
// The same with the cursor put back at row, col before each look at the
// keyboard (the receive step may move it). Returns the key.
KeyPress key_wait_at(Program& p, int row, int col);
// Waits for any key running only the receive-path step, which stores
// received text without drawing it (for the full-screen editor). Returns
// the key.
KeyPress key_wait_unseen(Program& p);
// Shows an 80-character notice on row 17 in fg/bg/intensity, sounds the
// error tone (error true) or the refusal tone, waits for a key (running the
// clock and receive step unless quiet), then restores row 17 and puts the
// cursor back at the text-entry cursor.
void row17_notice(Program& p, const char* text, int fg, int bg, int intensity, bool error, bool quiet = false);

}  // namespace zt
