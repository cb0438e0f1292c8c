#pragma once
// The simulated far end of a UART for the test harness: the terminal unit
// as a test sees it. A test injects received codes at chosen virtual times
// and reads back every transmitted code with its time and the RTS and DTR
// state, every modem-control change and every line change.
//
// Received codes reach Uart8250::received() through SimMachine::at(), so
// they arrive on the program thread at their virtual time, as the interrupt
// would. A transmitted code stays on the line for one character time at
// the set speed (virtual time), then Uart8250::transmitted() is called.
//
// Construct with the machine and the UART; the constructor attaches, the
// destructor detaches. Read the records while the program is parked.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/sim/sim_machine.h"
#include "platform/uart.h"

namespace zt {

class SimSerial : public SerialHost {
 public:
  struct Sent {
    int64_t at_us;     // virtual time the code went onto the line
    uint8_t code;
    uint8_t mcr;       // modem control then (RTS kMcrRts, DTR kMcrDtr)
    LineParams line;   // line parameters then
  };
  struct ModemChange {
    int64_t at_us;
    uint8_t mcr;
  };
  struct LineChange {
    int64_t at_us;
    LineParams line;
  };

  SimSerial(SimMachine& machine, Uart8250& uart);
  ~SimSerial() override;
  SimSerial(const SimSerial&) = delete;
  SimSerial& operator=(const SimSerial&) = delete;

  // A code arrives from the line at a virtual time.
  void inject(int64_t at_us, uint8_t code);
  // Codes arrive one after another, `spacing_us` apart (0: one character
  // time at the speed the UART has when this is called; all at once while
  // it has no divisor). Returns the time after the last.
  int64_t inject(int64_t at_us, const std::vector<uint8_t>& codes, int64_t spacing_us = 0);
  int64_t inject_text(int64_t at_us, const std::string& bytes, int64_t spacing_us = 0);

  // Records so far.
  std::vector<Sent> sent() const;
  std::vector<ModemChange> modem_changes() const;
  std::vector<LineChange> line_changes() const;
  // Returns the transmitted codes only.
  std::vector<uint8_t> sent_codes() const;
  void clear_records();

  // The terminal unit's copy of what is sent (many echo their own
  // transmission): when on, each transmitted code is also received when it
  // has left the line.
  void set_echo(bool on);
  // What modem_status() answers (clear to send by default).
  void set_modem_status(uint8_t msr);
  // What problem() answers (simulates a lost device).
  void set_problem(std::string text);

  // SerialHost.
  void set_line(const LineParams& params) override;
  void set_modem_control(uint8_t mcr) override;
  void send(uint8_t code) override;
  uint8_t modem_status() override;
  std::string problem() const override;

 private:
  SimMachine& m_machine;
  Uart8250& m_uart;
  mutable std::mutex m_lock;
  LineParams m_line;
  uint8_t m_mcr = 0;
  uint8_t m_msr = kMsrCts;
  bool m_echo = false;
  std::string m_problem;
  std::vector<Sent> m_sent;
  std::vector<ModemChange> m_modem;
  std::vector<LineChange> m_lines;
};

}  // namespace zt
