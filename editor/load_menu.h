#pragma once
// The load menu (F3): fills the pix buffer from a disk file, from the
// whole receive buffer or from the block chosen in the receive buffer,
// in the menu area while the receive window goes on below. A load names
// the pix buffer (the file's DOS name, "RX-BUFFER" or "RX-BLOCK.BUF") and,
// for a file, sets the pix path and pix directory (p.pix_file) that the
// editor saves to.
#include "platform/dos.h"

namespace zt {

struct Program;

// Runs the load menu until a source has been tried or Esc.
void load_menu(Program& p);

enum class Existence { kFound, kNotFound, kFailed };
// Looks the file name or pattern up (DOS find-first, normal files) and
// returns kFound with its match in *found; kNotFound only when the caller
// asks for that answer; otherwise kFailed after a notice on row 6 (ERROR
// #2 when the search found it but DOS reported a critical error, ERROR #1
// when it found nothing with one, FILE DOES NOT EXIST AT THIS PATH) with
// the error tone and a key wait. The critical-error flag is left clear.
Existence existence_test(Program& p, const char* spec, bool not_found_answer, FindData* found);

}  // namespace zt
