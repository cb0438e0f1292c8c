#pragma once
// The shortest way to move a terminal's cursor: absolute (CUP) or made of a
// vertical step (one line with IND or RI, n lines with CUU / CUD, a row
// with VPA) and a horizontal one (CR, BS, CUF / CUB, a column with CHA),
// whichever sends fewest bytes. The terminal front end sends a cursor move
// for every run of changed cells and for the cursor itself, so at a few
// characters a second a present is mostly moves.
//
// Rows and columns count from 0. The moves assume what the front end keeps
// outside its scrolls: no scroll region (IND on the last row and RI on the
// first would scroll, so they are used only inside), origin mode off, and
// autowrap off (so a cursor in the last column has no pending wrap).
#include <string>

namespace zt {

struct MotionOptions {
  int screen_rows = 25;  // the terminal's rows: IND never from the last
  // CR and BS may be sent as they are (no output processing on the way:
  // OPOST off or not a tty). Without it only escape sequences are used.
  bool plain_controls = true;
};

// Appends the move from (from_row, from_col) to (row, col); a negative
// from_row or from_col means the position is not known (then CUP).
void append_cursor_motion(std::string& out, int from_row, int from_col, int row, int col,
                          const MotionOptions& options = {});

// Returns how many bytes that move takes.
int cursor_motion_bytes(int from_row, int from_col, int row, int col, const MotionOptions& options = {});

}  // namespace zt
