#pragma once
// The test harness's COM wiring: each port's far end is its SimSerial
// line, open from the start as the host would have opened it. A test can
// make a port's opening fail with the reason a host would give, and sees
// each release (the line's modem control goes to 0, as a device's lines
// drop when it is let go, and the line is detached).
#include <array>
#include <string>

#include "platform/serial_wiring.h"
#include "platform/sim/sim_serial.h"
#include "platform/uart.h"

namespace zt {

class SimWiring : public SerialWiring {
 public:
  // uarts[i] and lines[i] are COM(i + 1)'s UART and far end.
  SimWiring(std::array<Uart8250*, 3> uarts, std::array<SimSerial*, 3> lines);

  // From now on open(port) fails with "COMn: " + reason (empty: opens again).
  void refuse(int port, std::string reason);
  // Returns how many times a port was let go.
  int releases(int port) const;

  std::string open(int port) override;
  void release(int port) override;
  bool is_open(int port) const override;

 private:
  struct Port {
    Uart8250* uart = nullptr;
    SimSerial* line = nullptr;
    bool open = true;
    std::string refusal;
    int releases = 0;
  };
  Port* port_of(int port);
  std::array<Port, 3> m_ports;
};

}  // namespace zt
