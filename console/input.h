#pragma once
// The operator's questions: the one-row line input, the yes/no prompt, the
// key wait and the row-17 notice. Every wait keeps reception going.
namespace zt {

struct Program;
struct AttrSet;

// Edits the NUL-terminated field text (at least limit + 1 bytes) at row,
// first column. Returns 0 when accepted with Enter, 27 for Esc or an empty
// field.
int line_input(Program& p, char* field, int first_col, int row, int limit);
// Returns 1 for Y or y, 0 for N or n; ignores every other key.
int yes_no(Program& p, int row, int col);
// Waits for any key (discarded), running the clock and the receive step.
void key_wait(Program& p);
// Shows an 80-character notice on row 17 in fg/bg/intensity, sounds the
// error tone (error true) or the refusal tone, waits for a key (running the
// clock and receive step unless quiet), then restores row 17.
void row17_notice(Program& p, const char* text, int fg, int bg, int intensity, bool error, bool quiet = false);

}  // namespace zt
