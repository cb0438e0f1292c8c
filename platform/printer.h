#pragma once
// The BIOS parallel printers LPT1-LPT3 (INT 0x17). On the host each maps to
// a target: a file (appended to), a device (such as /dev/usb/lp0) or
// "|command" (such as "|lp"), which gets the printed bytes on its standard
// input. The status is the host's truth: a file in a missing folder, a
// folder, a device that cannot be opened or written and a command that has
// ended are not ready, each with its reason; a device or command that
// takes no more bytes for now (a stalled printer, a full pipe) is busy.
// Nothing blocks: bytes are written without waiting.
//
// A command stays running for one job: end_job() closes its input, so the
// spooler queues what it got as one job, and the next byte starts another.
// A command that then ends with a non-zero status or by a signal has lost
// the print: the printer is not ready, with the command's own first line
// of error output as the reason, until the operator tries again.
// (The serial printers go out through the UARTs: link/serial_printer.cpp.)
#include <array>
#include <cstdint>
#include <string>

namespace zt {

// INT 0x17 status bits.
constexpr uint8_t kPrnTimeout = 0x01;   // bit 0: time-out (the byte was not taken)
constexpr uint8_t kPrnIoError = 0x08;   // bit 3: I/O error
constexpr uint8_t kPrnSelected = 0x10;  // bit 4: selected
constexpr uint8_t kPrnNoPaper = 0x20;   // bit 5: out of paper
constexpr uint8_t kPrnAck = 0x40;       // bit 6: acknowledge
constexpr uint8_t kPrnNotBusy = 0x80;   // bit 7: not busy

// The status values the host printers give.
constexpr uint8_t kPrnReady = kPrnNotBusy | kPrnSelected;  // 0x90
constexpr uint8_t kPrnBusy = kPrnSelected;                 // 0x10: selected, busy
constexpr uint8_t kPrnFailed = kPrnIoError | kPrnTimeout;  // 0x09
constexpr uint8_t kPrnNone = kPrnIoError;                  // 0x08: no printer there

// How a print job stands after its end.
enum class JobState {
  kDone,     // handed on: its command ended with status 0 (or no command)
  kRunning,  // its command is still at work
  kFailed,   // its command ended with a non-zero status or by a signal
};

class Printers {
 public:
  Printers();
  ~Printers();
  Printers(const Printers&) = delete;
  Printers& operator=(const Printers&) = delete;

  // Index 0..2 for LPT1..LPT3; an empty target means none.
  void set_parallel(int index, std::string target);
  // Returns the target ("" when none or out of range).
  std::string target(int index) const;

  // INT 0x17 function 2: kPrnReady, kPrnBusy, kPrnFailed or kPrnNone.
  uint8_t parallel_status(int index);
  // INT 0x17 function 0: prints one byte; returns kPrnReady when it was
  // taken, kPrnBusy | kPrnTimeout when the printer is busy (not taken),
  // kPrnFailed or kPrnNone.
  uint8_t parallel_print(int index, uint8_t ch);
  // Waits at most timeout_ms for a busy printer to take bytes again;
  // returns whether it may take one now.
  bool wait_ready(int index, int timeout_ms);
  // Returns why the printer is not ready, with its target ("/x/out.txt:
  // no such folder", "|lp: command not found", ...), or "" while it works.
  std::string problem(int index) const;

  // Ends the print job: a command's input is closed and the command is
  // watched until it ends; a file or device is closed; the next byte opens
  // the target again.
  void end_job(int index);
  // Waits at most timeout_ms for the command of the job that ended last;
  // returns how that job stands (kDone also for a printer without a
  // command). A failed job's reason is then problem().
  JobState wait_job(int index, int timeout_ms);
  // A new attempt of the operator's (a print, an echo session): a failed
  // command job is forgotten and the command's name looked up again.
  void retry(int index);
  // Reaps the commands of ended jobs that have ended meanwhile, without
  // waiting (cheap: meant to run once a second). Returns the printers
  // whose ended job failed since the last call (bit 0: LPT1).
  unsigned reap_ended();
  // Ends every printer's job and waits for the commands to end (those
  // still running after 3 s are killed).
  void close_all();

 private:
  struct Port;
  Port* port(int index) const;
  std::array<Port*, 3> m_ports{};
};

}  // namespace zt
