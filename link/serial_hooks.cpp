// The driver's other hooks: the printer routines (BIOS parallel printers
// and serial printers), the keyboard, Ctrl-Break, Ctrl-C and critical-error
// vectors, and the line's own trouble report for the status row.
#include <string>

#include "console/screen.h"
#include "frame/program.h"
#include "link/dosio.h"
#include "link/serial.h"
#include "link/timers.h"

namespace zt {

namespace {

// The parallel printer status that means ready: not busy and selected.
constexpr uint8_t kPrinterReady = kPrnNotBusy | kPrnSelected;  // 0x90

// Printer port setting: 1-3 the parallel printers LPT1-LPT3, 4 and up a
// serial printer on BIOS serial index setting - 4.
bool serial_printer(const Program& p) { return p.cfg.working.printer_port >= 4; }
int printer_index(const Program& p) {
  int setting = p.cfg.working.printer_port;
  return serial_printer(p) ? setting - 4 : setting - 1;
}

}  // namespace

bool printer_ready(Program& p) {
  bool ready;
  if (serial_printer(p)) ready = (p.pf.printers.serial_status(printer_index(p)) & kModemCts) != 0;
  else ready = p.pf.printers.parallel_status(printer_index(p)) == kPrinterReady;
  if (ready) return true;
  error_tone(p);
  wait_dos_idle(p);
  p.term.printer_echo = false;
  return false;
}

void print_char(Program& p, uint8_t ch) {
  Printers& prn = p.pf.printers;
  int index = printer_index(p);
  if (serial_printer(p)) {
    if (prn.serial_status(index) & kModemCts) prn.serial_send(index, ch);
    else p.term.printer_echo = false;
    return;
  }
  for (;;) {
    uint8_t status = prn.parallel_status(index);
    if (status == kPrinterReady || (!(status & (kPrnIoError | kPrnNoPaper)) && (status & kPrnNotBusy))) {
      prn.parallel_print(index, ch);
      p.pf.machine.progress();
      return;
    }
    if (status & (kPrnIoError | kPrnNoPaper)) {
      p.term.printer_echo = false;
      return;
    }
    // Busy: ask again once something may have changed.
    p.pf.machine.idle();
  }
}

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
  // The host's own words, as they are: a device path is case-sensitive.
  std::string text = " " + now;
  text.resize(80, ' ');
  write_text(p, 17, 1, p.disp.notice, text.c_str());
}

}  // namespace zt
