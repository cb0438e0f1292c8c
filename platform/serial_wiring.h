#pragma once
// The host wiring of the COM ports: what stands at the far end of each
// port's UART on this computer (a tty, a simulated radio channel, ...).
// The host decides what each port is; the program opens a port's far end
// while it runs, before it moves the terminal unit there, and lets the old
// one go afterwards. Which kinds of far end exist is the host's business:
// the program only names the port.
#include <string>

namespace zt {

class SerialWiring {
 public:
  virtual ~SerialWiring() = default;

  // Opens the far end of COM port `port` (1..3) and attaches it to the
  // port's UART; a port already open stays as it is. Returns an empty
  // string on success, else one line saying what failed, in the host's own
  // words (e.g. "COM1: /dev/ttyS0: no such device").
  virtual std::string open(int port) = 0;
  // Detaches the far end of a port and lets it go: its modem lines dropped
  // and a device's own settings put back. A port that is not open is left
  // alone.
  virtual void release(int port) = 0;
  // Returns whether the far end of a port is open.
  virtual bool is_open(int port) const = 0;
};

}  // namespace zt
