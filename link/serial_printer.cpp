// The printer routines: the printer-ready test and print-one-character for
// the configured printer port, on a BIOS parallel printer (LPT1-LPT3,
// settings 1 to 3) or a serial printer on the UART of COM1-COM3 (settings
// 4 to 6) through the BIOS serial status and send functions, whatever the
// port's host is. A printer that is not ready says why on row 17, once per
// session, until the operator presses a key or the printer is found ready;
// a busy one is waited for without stopping the program.
#include <cstring>
#include <string>

#include "console/screen.h"
#include "frame/program.h"
#include "link/dosio.h"
#include "link/serial.h"
#include "link/timers.h"

namespace zt {

namespace {

// One BIOS tick, and the wait after which a busy printer counts as not
// ready when nobody waits for it with a pass of their own.
constexpr int64_t kTickUs = 54925;
constexpr int kTickMs = 55;
constexpr int64_t kBusyGiveUpUs = 1000000;
// How long the end of a print job waits for a printer command to hand the
// job on (a spooler queues it at end of file): 55 looks of up to 55 ms,
// about 3 s, with the caller's passes between them.
constexpr int kJobSliceMs = 55;
constexpr int kJobWaitSlices = 55;

// INT 0x14 function 0 parameters for a port nobody set up: 9,600 baud, no
// parity, 1 stop bit, 8 data bits (what DOS's MODE command would have set).
constexpr uint8_t kPrinterLineParams = 0xE3;
constexpr uint8_t kLsrTimeout = 0x80;  // INT 0x14 AH bit 7: time-out

// Printer port setting: 1-3 the parallel printers LPT1-LPT3, 4 and up a
// serial printer on BIOS serial index setting - 4.
bool serial_printer(const Program& p) { return p.cfg.working.printer_port >= 4; }
int printer_index(const Program& p) {
  int setting = p.cfg.working.printer_port;
  return serial_printer(p) ? setting - 4 : setting - 1;
}

// The DOS name of the configured printer ("LPT1", "COM2").
std::string printer_name(const Program& p) {
  return (serial_printer(p) ? "COM" : "LPT") + std::to_string(printer_index(p) + 1);
}

// The UART of a serial printer with its far end open (opened on first use:
// the host keeps a port nobody prints to untouched; the job's end lets it
// go), or null when it cannot be had or it is the terminal unit's port.
// Departure: a serial printer on the terminal unit's port is never ready.
// The BIOS send raises RTS, which keys the transmitter there, and the
// printed text would go on the air.
Uart8250* printer_uart(Program& p) {
  int index = printer_index(p);
  if (index < 0 || index > 2 || index + 1 == p.link.port || !p.pf.com[index]) return nullptr;
  int port = index + 1;
  if (!p.pf.wiring.is_open(port)) {
    p.link.printer_open_error = p.pf.wiring.open(port);
    if (!p.link.printer_open_error.empty()) return nullptr;
  }
  Uart8250* u = p.pf.com[index];
  // A port nobody set up has no divisor: set it up as MODE would.
  if (u->line().divisor == 0) bios_serial_init(p, port, kPrinterLineParams);
  return u;
}

// INT 0x14 function 3: line status in the high byte, modem status in the low.
uint16_t bios_serial_status(Uart8250& u) {
  uint8_t lsr = u.in(kUartLsr);
  uint8_t msr = u.in(kUartMsr);
  return static_cast<uint16_t>(lsr << 8 | msr);
}

bool clear_to_send(Uart8250& u) { return (bios_serial_status(u) & kMsrCts) != 0; }
bool holding_empty(Uart8250& u) { return (bios_serial_status(u) >> 8 & kLsrThrEmpty) != 0; }

// Waits a moment for a busy printer that has been busy since `since`.
// Returns false to give the byte up: the waiting caller says so (Esc in
// the print loop), or nobody waits and a second has gone by.
bool wait_busy(Program& p, int64_t since) {
  if (p.link.printer_wait) {
    if (!p.link.printer_wait(p)) return false;
  } else if (p.pf.machine.now_us() - since >= kBusyGiveUpUs) {
    return false;
  }
  wait_for_printer(p);
  return true;
}

// INT 0x14 function 1: DTR and RTS raised, then clear to send and an
// empty holding register waited for, the byte written. Returns the line
// status, with bit 7 set on a time-out (the byte was not sent).
// Departure: DSR is not waited for: hosts other than a real tty have no
// such line, and most serial printers hand-shake on CTS alone. OUT2 is
// left as it is.
uint8_t bios_serial_send(Program& p, Uart8250& u, uint8_t ch) {
  u.out(kUartMcr, static_cast<uint8_t>(u.in(kUartMcr) | kMcrDtr | kMcrRts));
  int64_t since = p.pf.machine.now_us();
  while (!clear_to_send(u) || !holding_empty(u)) {
    if (!wait_busy(p, since)) return static_cast<uint8_t>(u.in(kUartLsr) | kLsrTimeout);
  }
  u.out(kUartRbr, ch);
  p.pf.machine.progress();
  return u.in(kUartLsr);
}

enum class PrinterState { Ready, Busy, NotReady };

PrinterState parallel_state(Program& p) {
  uint8_t status = p.pf.printers.parallel_status(printer_index(p));
  if (status == kPrnReady) return PrinterState::Ready;
  if (status == kPrnBusy) return PrinterState::Busy;
  return PrinterState::NotReady;
}

PrinterState serial_state(Program& p) {
  Uart8250* u = printer_uart(p);
  if (!u || !clear_to_send(*u)) return PrinterState::NotReady;
  return holding_empty(*u) ? PrinterState::Ready : PrinterState::Busy;
}

PrinterState state(Program& p) { return serial_printer(p) ? serial_state(p) : parallel_state(p); }

// Returns the host's reason why the printer is not ready.
std::string trouble(Program& p) {
  int index = printer_index(p);
  if (!serial_printer(p)) {
    // None named for the port: how to name one (within row 17's 80 cells).
    const std::string n = std::to_string(index + 1);
    if (index >= 0 && index <= 2 && p.pf.printers.target(index).empty())
      return "no printer set (--lpt" + n + " or lpt" + n + " = in zephtron.conf)";
    std::string why = p.pf.printers.problem(index);
    return why.empty() ? p.pf.printers.target(index) + ": takes no data" : why;
  }
  std::string port = "COM" + std::to_string(index + 1);
  if (index < 0 || index > 2 || !p.pf.com[index]) return "no such port";
  if (index + 1 == p.link.port) return port + " is the terminal unit's port";
  SerialHost* host = p.pf.com[index]->host();
  std::string why = host ? host->problem() : p.link.printer_open_error;
  // The wiring names the port itself.
  if (why.rfind(port + ": ", 0) == 0) why.erase(0, port.size() + 2);
  if (why.empty() && !host) why = "nothing on that port";
  return why.empty() ? "the printer is not clear to send" : why;
}

// Says once on row 17 why the printer is not ready, unless a full-screen
// mode other than print mode owns the row or a line input is typed there.
// What the row held is kept for when the reason goes.
void say_trouble(Program& p) {
  LinkState& l = p.link;
  if (l.printer_trouble_said) return;
  bool row_free = (p.term.kbd_state != kKbdFull || p.term.printing) && !p.in.line_input_active;
  if (!row_free) return;
  l.printer_trouble_said = true;
  if (!l.printer_trouble_shown) copy_row_out(p, 17, l.printer_trouble_under);
  show_host_words(p, printer_name(p) + " NOT READY: " + trouble(p));
  copy_row_out(p, 17, l.printer_trouble_row);
  l.printer_trouble_shown = true;
}

// Takes the reason off row 17 and puts back what the row held, unless
// something else has written there since (which stays).
void take_trouble_away(Program& p) {
  LinkState& l = p.link;
  if (!l.printer_trouble_shown) return;
  l.printer_trouble_shown = false;
  l.printer_trouble_said = false;
  uint8_t now[160];
  copy_row_out(p, 17, now);
  if (std::memcmp(now, l.printer_trouble_row, sizeof now) == 0) copy_row_in(p, 17, l.printer_trouble_under);
}

// Printer echo ends with the printer's failure, and so does its job.
void end_echo(Program& p) {
  if (!p.term.printer_echo) return;
  p.term.printer_echo = false;
  printer_job_end(p);
}

// Not ready: the tone, DOS left to finish, why on row 17 (once), echo off.
// Departure: the tone sounds once for a failure, until the printer is found
// ready again, the operator presses a key or a new print or echo session
// starts (printer_failure_tone). The notices that follow a failure (print
// mode's and the log print's not-ready page, the off-line notice after a
// print) sound it only where no test has sounded it yet (a job that failed
// at its end), and a print that stops on a failure tests the printer again
// before its notice: each of those sounded the tone anew, two or three in a
// row.
void not_ready(Program& p) {
  printer_failure_tone(p);
  wait_dos_idle(p);
  say_trouble(p);
  end_echo(p);
}

// The printer failed under a byte, or took none for a second: the byte is
// dropped. A caller that waits with passes of its own (p.link.printer_wait:
// the print loop, the log print) tests the printer next and says what
// follows. Departure: otherwise, when the failure ends printer echo, the
// not-ready tone sounds and row 17 says why, as the ready test does: a host
// printer can fail between the ready test and the byte (a printer command
// that dies meanwhile), and echo would end without a word.
void byte_failed(Program& p) {
  if (p.link.printer_wait) return;
  if (p.term.printer_echo) not_ready(p);
  else say_trouble(p);
}

void print_parallel(Program& p, uint8_t ch) {
  Printers& prn = p.pf.printers;
  int index = printer_index(p);
  int64_t since = p.pf.machine.now_us();
  for (;;) {
    uint8_t status = prn.parallel_status(index);
    bool go = status == kPrnReady || (!(status & (kPrnIoError | kPrnNoPaper)) && (status & kPrnNotBusy));
    if (go) {
      uint8_t r = prn.parallel_print(index, ch);
      if (r == kPrnReady) {
        p.pf.machine.progress();
        return;
      }
      if (r & (kPrnIoError | kPrnNoPaper)) break;
      // Not taken: busy after all.
    } else if (status & (kPrnIoError | kPrnNoPaper)) {
      break;
    }
    if (!wait_busy(p, since)) break;
  }
  byte_failed(p);
}

void print_serial(Program& p, uint8_t ch) {
  Uart8250* u = printer_uart(p);
  if (!u || !clear_to_send(*u) || (bios_serial_send(p, *u, ch) & kLsrTimeout)) byte_failed(p);
}

}  // namespace

bool printer_ready(Program& p) {
  int64_t since = p.pf.machine.now_us();
  PrinterState s = state(p);
  while (s == PrinterState::Busy && p.pf.machine.now_us() - since < kBusyGiveUpUs) {
    wait_for_printer(p);
    s = state(p);
  }
  if (s == PrinterState::Ready) {
    take_trouble_away(p);
    p.link.printer_trouble_said = false;
    p.link.printer_toned = false;
    return true;
  }
  not_ready(p);
  return false;
}

void print_char(Program& p, uint8_t ch) {
  if (serial_printer(p)) print_serial(p, ch);
  else print_parallel(p, ch);
}

bool printer_busy(Program& p) { return state(p) == PrinterState::Busy; }

void wait_for_printer(Program& p) {
  Machine& m = p.pf.machine;
  // A parallel printer's host is waited for in real time; one that can
  // take a byte again counts as progress, so the idle below returns at
  // once. A serial printer's code leaves the line on the machine's clock.
  if (!serial_printer(p) && p.pf.printers.wait_ready(printer_index(p), kTickMs)) m.progress();
  m.wake_at(m.now_us() + kTickUs);
  m.idle();
}

void printer_job_end(Program& p) {
  if (!serial_printer(p)) {
    p.pf.printers.end_job(printer_index(p));
    return;
  }
  int index = printer_index(p);
  if (index < 0 || index > 2 || index + 1 == p.link.port || !p.pf.com[index]) return;
  Uart8250& u = *p.pf.com[index];
  u.out(kUartMcr, static_cast<uint8_t>(u.in(kUartMcr) & ~(kMcrDtr | kMcrRts)));
  p.pf.wiring.release(index + 1);
}

bool printer_job_finish(Program& p) {
  printer_job_end(p);
  if (serial_printer(p)) return true;
  int index = printer_index(p);
  JobState job = p.pf.printers.wait_job(index, kJobSliceMs);
  for (int n = 1; job == JobState::kRunning && n < kJobWaitSlices; ++n) {
    if (p.link.printer_wait && !p.link.printer_wait(p)) break;
    job = p.pf.printers.wait_job(index, kJobSliceMs);
  }
  if (job != JobState::kFailed) return true;
  p.link.printer_trouble_said = false;
  say_trouble(p);
  return false;
}

void printer_watch(Program& p) {
  unsigned failed = p.pf.printers.reap_ended();
  // A print or log print that waits for its job says the failure itself.
  if (serial_printer(p) || p.term.printing || p.link.printer_wait) return;
  if (!(failed & 1u << printer_index(p))) return;
  printer_failure_tone(p);
  p.link.printer_trouble_said = false;
  say_trouble(p);
}

void printer_new_attempt(Program& p) {
  p.link.printer_trouble_said = false;
  p.link.printer_toned = false;
  if (!serial_printer(p)) p.pf.printers.retry(printer_index(p));
}

void printer_key_pressed(Program& p) {
  p.link.printer_toned = false;
  take_trouble_away(p);
}

void printer_failure_tone(Program& p) {
  if (p.link.printer_toned) return;
  error_tone(p);
  p.link.printer_toned = true;
}

}  // namespace zt
