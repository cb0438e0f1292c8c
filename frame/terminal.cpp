// Temporary stand-in for the terminal loop: only the way out.
#include "frame/terminal.h"

#include "console/screen.h"
#include "frame/program.h"
#include "frame/startup.h"
#include "link/dosio.h"
#include "link/timers.h"

namespace zt {

int terminal_pass(Program& p) {
  if (!key_waiting(p)) return 0;
  KeyPress k = read_key(p);
  if (k.is_char(0x0F)) {
    fill_cells(p, 25, 1, 80, 0, 7, 0, 0, ' ');
    write_text(p, 25, 4, 7, 4, 1, 0, "   PRESS  <CTRL> U  KEYS TO ABORT  ----  ANY OTHER TO RETURN TO PROGRAM   ");
    chime(p);
    KeyPress next = read_key(p);
    if (next.is_char(0x15)) exit_procedure(p);
  }
  return 0;
}

}  // namespace zt
