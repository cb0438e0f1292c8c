#pragma once
// A simulated radio channel as the far end of a UART, for running without
// a terminal unit: device-map entry "air:NAME". Every station on the same
// channel name on this machine (this user's programs and airstation tools)
// hears what the others transmit while their transmitter (RTS) is keyed,
// at the sender's character timing.
//
// Each station binds a unix datagram socket in the channel's directory,
// /tmp/zephtron-air-UID/NAME/PID-N.sock (the parent created 0700 and
// checked to be this user's own; sockets of dead processes are removed).
// A code sent with RTS up goes as one small datagram {speed, data bits,
// stop bits, parity, code} to every other member, paced by the character
// time like a pseudo-terminal. A receiver whose line matches the sender's
// gets the code; one whose speed or word length differs samples the
// sender's bit stream with its own timing, as a UART would, and gets what
// such a UART makes of it (garbage, sometimes two codes or none).
// Half duplex, as a radio: while a station's own RTS is keyed it hears
// nothing, and it never hears itself.
//
// Construct with the channel name, the UART and the machine, then open().
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/serial_pacer.h"
#include "platform/machine.h"
#include "platform/uart.h"

namespace zt {

class AirChannel : public SerialHost {
 public:
  AirChannel(std::string name, Uart8250& uart, Machine& machine);
  ~AirChannel() override;
  AirChannel(const AirChannel&) = delete;
  AirChannel& operator=(const AirChannel&) = delete;

  // Joins the channel. Returns an empty string on success, else the reason.
  std::string open();
  // Leaves the channel (its socket is removed).
  void close();

  void set_line(const LineParams& params) override;
  void set_modem_control(uint8_t mcr) override;
  void send(uint8_t code) override;
  std::string problem() const override;

  const std::string& name() const { return m_name; }
  // Returns the channel's directory for a name (empty for a bad name).
  static std::string channel_dir(const std::string& name);
  // Returns whether a channel name is acceptable: 1 to 32 letters, digits,
  // '-', '_' or '.', not starting with '.'.
  static bool valid_name(const std::string& name);
  SerialPacer& pacer() { return m_pacer; }
  // Returns how many characters came off the air, heard or not (the
  // machine is woken after each).
  uint64_t frames_received() const { return m_frames; }

 private:
  void broadcast(uint8_t code);
  void reader();
  void clean_stale();

  std::string m_name;
  std::string m_dir;
  std::string m_sock_path;
  Uart8250& m_uart;
  Machine& m_machine;

  mutable std::mutex m_lock;
  LineParams m_line;
  uint8_t m_mcr = 0;
  std::deque<bool> m_keyed_at_send;  // RTS when each code waiting was written
  std::string m_problem;

  std::atomic<uint64_t> m_frames{0};
  int m_fd = -1;
  int m_stop_pipe[2] = {-1, -1};
  std::thread m_reader;
  SerialPacer m_pacer;
  bool m_open = false;
};

// Returns the codes a UART set to `own` makes of one character sent as
// `sent` with the given code: the code itself when the lines match,
// otherwise what sampling the sender's bits at the receiver's timing gives.
std::vector<uint8_t> air_hear(const LineParams& sent, uint8_t code, const LineParams& own);

}  // namespace zt
