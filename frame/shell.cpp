#include "console/screen.h"
#include "frame/receive.h"
#include "frame/startup.h"
#include "frame/status.h"
#include "link/dosio.h"
#include "link/serial.h"
#include "link/timers.h"

namespace zt {

void shell_procedure(Program& p) {
  bool busy = p.term.kbd_state == kKbdFull || p.term.tx_state == kTxBreak || p.term.tx_state == kTxPix ||
              p.term.tx_state == kTxFill;
  if (busy) {
    refusal_tone(p);
    return;
  }
  type_window(p, 0);
  line_wrap(p, true);
  cursor_normal(p);
  give_back_vectors(p);
  set_border(p, 0);
  clear_screen(p);
  write_text(p, 4, 1, 7, 0, 0, 0, "enter:  EXIT<RETURN>  to return to program..");
  set_cursor(p, 6, 1);
  p.pf.ui.present(p.pf.video);
  p.pf.shell.run();

  clear_screen(p);
  line_wrap(p, false);
  take_vectors(p);
  set_border(p, p.cfg.working.border == 1 ? 7 : 0);
  p.pf.dos.change_directory(p.start_dir);

  draw_terminal_screen(p);
  type_window(p, 1);
  write_text(p, 12, 22, p.disp.receive, "=== PROCESSING SERIAL PORT DATA ===");
  p.pf.ui.present(p.pf.video);
  while (ring_has_data(p)) receive_path_step(p);
  clear_range(p, 2, 1, 15, 80, p.disp.receive.fg, p.disp.receive.bg, p.disp.receive.bright, ' ');
}

}  // namespace zt
