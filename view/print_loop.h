#pragma once
// Print mode's printing: the print loop, which gives the terminal loop one
// pass per printed byte (Esc there aborts), breaks lines at column 80 and
// adds the auto linefeed and the tilde's page skip; and the search for a
// fill's range of pix lines.
#include <cstdint>

#include "view/text_range.h"

namespace zt {

struct Program;

// Prints the range. Returns true when it was printed to its end (then, the
// printer being ready, CR, space, CR follow); false when Esc or the
// printer going off line stopped it.
bool print_range(Program& p, const TextRange& r);

// Ends the print job, waiting with the same passes (Esc ends the wait) for
// a printer command to hand it on. Returns false when the command failed
// (said on row 17): the print is lost.
bool end_print_job(Program& p);

// Finds pix lines first to last (from 1) in the range: a line ends with an
// LF, and "~" counts ten lines when `tilde` is on; a blank first line does
// not count. Returns true with the offsets of the fill's first byte and of
// the byte after the LF that ends the last line (or the range end), false
// when the range has no LF, the start line lies beyond it or the fill is
// empty.
bool fill_range(const TextRange& r, uint32_t first, uint32_t last, bool tilde, uint32_t* from, uint32_t* to);

}  // namespace zt
