// Temporary stand-in: the owner of the line input replaces this file.
#include "console/input.h"

#include "console/screen.h"
#include "frame/program.h"
#include "frame/receive.h"
#include "frame/status.h"
#include "link/dosio.h"
#include "link/timers.h"

namespace zt {

int line_input(Program&, char*, int, int, int) { return 27; }
int yes_no(Program& p, int, int) {
  for (;;) {
    clock_update(p);
    terminal_receive_step(p);
    if (!key_waiting(p)) continue;
    KeyPress k = read_key(p);
    if (k.is_char('Y') || k.is_char('y')) return 1;
    if (k.is_char('N') || k.is_char('n')) return 0;
  }
}
void key_wait(Program& p) {
  for (;;) {
    clock_update(p);
    terminal_receive_step(p);
    if (key_waiting(p)) {
      read_key(p);
      return;
    }
  }
}
void row17_notice(Program& p, const char* text, int fg, int bg, int intensity, bool error, bool quiet) {
  save_row(p, 4, 17);
  write_text(p, 17, 1, fg, bg, intensity, 0, text);
  if (error) error_tone(p);
  else refusal_tone(p);
  if (quiet) read_key(p);
  else key_wait(p);
  save_row(p, 1, 17);
  cursor_normal(p);
}

}  // namespace zt
