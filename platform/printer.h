#pragma once
// The BIOS printer services: parallel printers LPT1-LPT3 (INT 0x17) and the
// serial printers on COM1-COM3 (INT 0x14 functions 1 and 3). On the host
// each maps to a file, a device (such as /dev/usb/lp0) or "|command" (such
// as "|lp"); a printer is not ready when it cannot be opened or written.
#include <array>
#include <cstdint>
#include <string>

namespace zt {

// INT 0x17 status bits.
constexpr uint8_t kPrnTimeout = 0x01;   // bit 0: time-out
constexpr uint8_t kPrnIoError = 0x08;   // bit 3: I/O error
constexpr uint8_t kPrnSelected = 0x10;  // bit 4: selected
constexpr uint8_t kPrnNoPaper = 0x20;   // bit 5: out of paper
constexpr uint8_t kPrnAck = 0x40;       // bit 6: acknowledge
constexpr uint8_t kPrnNotBusy = 0x80;   // bit 7: not busy

// INT 0x14 modem status bits (function 3, AL).
constexpr uint8_t kModemCts = 0x10;     // bit 4: clear to send

class Printers {
 public:
  Printers();
  ~Printers();
  // Index 0..2 for LPT1..LPT3 and COM1..COM3; an empty target means none.
  void set_parallel(int index, std::string target);
  void set_serial(int index, std::string target);

  // INT 0x17 function 2: 0x90 when ready.
  uint8_t parallel_status(int index);
  // INT 0x17 function 0: returns the status after printing.
  uint8_t parallel_print(int index, uint8_t ch);
  // INT 0x14 function 3: modem status in the low byte.
  uint8_t serial_status(int index);
  // INT 0x14 function 1: returns false on time-out.
  bool serial_send(int index, uint8_t ch);

  // Ends every open printer (closes files, ends spooler commands).
  void close_all();

 private:
  struct Port;
  Port* port(bool serial, int index);
  std::array<Port*, 6> m_ports{};
};

}  // namespace zt
