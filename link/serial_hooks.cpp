// The driver's other hooks: the keyboard, Ctrl-Break, Ctrl-C and
// critical-error vectors, and the line's own trouble report for the status
// row. (The printer routines: link/serial_printer.cpp.)
#include <string>

#include "console/screen.h"
#include "frame/program.h"
#include "link/dosio.h"
#include "link/serial.h"
#include "link/timers.h"

namespace zt {

void take_vectors(Program& p) {
  // The keyboard filter (link/dosio.cpp) works while the vectors are
  // taken; Ctrl-Break and DOS Ctrl-C then do nothing, and a critical error
  // only sets the flag that the disk callers test.
  p.link.vectors_taken = true;
  wait_dos_idle(p);
  p.pf.dos.set_critical_error_handler([&p] { p.link.critical_error.store(1); });
  wait_dos_idle(p);
}

void give_back_vectors(Program& p) {
  p.link.vectors_taken = false;
  wait_dos_idle(p);
  p.pf.dos.set_critical_error_handler(nullptr);
  wait_dos_idle(p);
}

std::string line_problem(Program& p) {
  Uart8250* u = p.link.port >= 1 && p.link.port <= 3 ? p.pf.com[p.link.port - 1] : nullptr;
  SerialHost* host = u ? u->host() : nullptr;
  return host ? host->problem() : std::string();
}

void show_line_problem(Program& p) {
  std::string now = line_problem(p);
  if (now == p.link.shown_problem) return;
  bool was_shown = !p.link.shown_problem.empty();
  p.link.shown_problem = now;
  if (now.empty()) {
    // The line works again: clear what was said.
    if (was_shown) fill_cells(p, 17, 1, 80, 7, 0, 0, 0, ' ');
    return;
  }
  show_host_words(p, now);
}

void show_host_words(Program& p, const std::string& words) {
  // The host's own words, as they are: a device path is case-sensitive.
  std::string text = " " + words;
  text.resize(80, ' ');
  write_text(p, 17, 1, p.disp.notice, text.c_str());
}

}  // namespace zt
