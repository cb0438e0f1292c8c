// The shell (Alt-F10): the terminal goes to the command processor while the
// receive handler keeps filling the receive ring; on the way back what
// arrived meanwhile is taken into the receive buffer.
#include "console/screen.h"
#include "frame/program.h"
#include "frame/receive.h"
#include "frame/startup.h"
#include "frame/status.h"
#include "frame/terminal.h"
#include "link/dosio.h"
#include "link/serial.h"
#include "link/timers.h"

namespace zt {

void shell_procedure(Program& p) {
  bool busy = p.term.kbd_state == kKbdFull || break_mode_running(p) || p.term.tx_state == kTxPix ||
              p.term.tx_state == kTxFill;
  if (busy) {
    refusal_tone(p);
    return;
  }
  type_window(p, 0);
  save_row(p, 4, 17);  // the ticker, which type mode keeps there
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
  back_to_start_directory(p);

  // The cleared screen also needs its title line, receive status line and
  // row 17 back, not only the rows below them: they are redrawn here with
  // the type status line and the function-key line, and row 17 as it was
  // (from type mode: the ticker, in its colours).
  draw_title_line(p);
  draw_receive_status(p);
  save_row(p, 1, 17);
  draw_type_status(p);
  type_window(p, 1);

  drain_receive_ring(p);
  // The receive-path step shows nothing; the count on row 16, drawn above
  // before the drain, is brought up to what the buffer now holds.
  show_received_count(p);
  if (p.buf.recv.wrapped) clear_receive_window(p);
  else redraw_receive_window(p);
}

void back_to_start_directory(Program& p) {
  const std::string& dir = p.start_dir;
  if (dir.size() >= 2 && dir[1] == ':') {
    char drive = dir[0];
    if (drive >= 'a' && drive <= 'z') drive = static_cast<char>(drive - 'a' + 'A');
    if (drive >= 'A' && drive <= 'Z') p.pf.dos.set_drive(drive - 'A');
  }
  p.pf.dos.change_directory(dir);
}

}  // namespace zt
