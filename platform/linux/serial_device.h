#pragma once
// A host tty as the far end of a UART: a motherboard or PCI serial port, a
// USB adapter or a pseudo-terminal, named by its path in the device map.
//
// Construct with the path, the UART it is wired to and the machine (woken
// for every received byte and every code gone), then open(). The device is
// taken as serial_take.h says (exclusively, DTR and RTS dropped right after
// opening, its settings saved and put back on close); it runs raw at any
// speed 115,200 / divisor, with CLOCAL, CREAD and HUPCL (so the kernel
// drops DTR and RTS even when the program is killed).
//
// A reader thread plays the interrupt: each byte goes to
// Uart8250::received() (which runs the program's handler) and the machine
// is woken. A pacer thread keeps one code on the line at a time (see
// serial_pacer.h); the device's own transmitter-empty report is used where
// there is one (TIOCSERGETLSR on 8250 ports, tcdrain on USB adapters), the
// character time at the set speed otherwise (pseudo-terminals, which also
// have no modem lines and turn 5 data bits into 8).
//
// The descriptor stays non-blocking: the reader waits in poll(), and a
// write that finds the output buffer full (a pty nobody reads) waits up to
// 0.1 s for room, then drops the code rather than stall the line.
//
// A terminating or fatal signal still drops DTR and RTS and puts the
// settings back (serial_release.h). The system console is refused.
//
// A device lost while running (read or write errors, an unplugged adapter)
// is closed and reopened about once a second; problem() says so meanwhile,
// and the line settings and modem lines come back with it. A pseudo-
// terminal named by its own path (not through a link) is not reopened:
// its number goes to whatever pty the host makes next.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>

#include "platform/linux/serial_pacer.h"
#include "platform/linux/serial_take.h"
#include "platform/linux/termios2.h"
#include "platform/machine.h"
#include "platform/uart.h"

namespace zt {

class SerialDevice : public SerialHost {
 public:
  SerialDevice(std::string path, Uart8250& uart, Machine& machine);
  ~SerialDevice() override;
  SerialDevice(const SerialDevice&) = delete;
  SerialDevice& operator=(const SerialDevice&) = delete;

  // Opens and takes the device and starts its threads. Returns an empty
  // string on success, else the reason (e.g. "/dev/ttyUSB0: no such
  // device", "... is in use by another program").
  std::string open();
  // Drops DTR and RTS, puts the saved settings back, lets the device go.
  void close();

  void set_line(const LineParams& params) override;
  void set_modem_control(uint8_t mcr) override;
  void send(uint8_t code) override;
  uint8_t modem_status() override;
  // Returns an empty string while the device works, else what is wrong.
  std::string problem() const override;

  const std::string& path() const { return m_path; }
  // Returns whether the device has modem lines (ptys have none).
  bool has_modem_lines() const { return m_modem_lines; }
  // Returns whether the device reports its transmitter empty (8250 ports).
  bool reports_tx_empty() const { return m_has_lsr; }
  SerialPacer& pacer() { return m_pacer; }

 private:
  int open_fd(std::string* error);   // open, take, set up; -1 on failure
  void release_fd_locked();          // drop the lines, restore, close
  void apply_line_locked();
  void apply_modem_locked();
  void reader();
  void emit(uint8_t code);
  void drain();
  void set_problem(std::string text);

  std::string m_path;
  Uart8250& m_uart;
  Machine& m_machine;

  // Exclusive while the descriptor is opened or closed, shared while it is
  // used (writes, ioctls, tcdrain).
  mutable std::shared_mutex m_fd_lock;
  TakenTty m_tty;
  std::atomic<bool> m_modem_lines{false};
  std::atomic<bool> m_has_lsr{false};
  bool m_pty_by_name = false;  // a pseudo-terminal's far end, named by its own path

  mutable std::mutex m_state_lock;  // the settings the UART asked for
  LineParams m_line;
  uint8_t m_mcr = 0;
  std::string m_problem;

  int m_stop_pipe[2] = {-1, -1};
  std::atomic<bool> m_stop{false};
  std::thread m_reader;
  SerialPacer m_pacer;
  bool m_open = false;
};

// Returns the termios2 line format for the UART's parameters.
TtyLine tty_line_for(const LineParams& params);

}  // namespace zt
