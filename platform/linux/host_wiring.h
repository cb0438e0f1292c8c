#pragma once
// The COM ports' wiring on Linux: each port's device-map entry (a tty, an
// air channel, ...; see serial_open.h) and, while it is open, its far end
// attached to the port's UART. The program opens and lets go of ports
// through SerialWiring while it runs; the destructor lets every port go.
// A sound-card terminal unit opened on a port feeds the tuning display
// given with set_tuning() while it is open.
#include <array>
#include <memory>
#include <string>

#include "config/modem_options.h"
#include "platform/machine.h"
#include "platform/serial_wiring.h"
#include "platform/tuning/tuning_model.h"
#include "platform/uart.h"

namespace zt {

class HostWiring : public SerialWiring {
 public:
  // entries[i] and uarts[i] are COM(i + 1)'s device-map entry (empty: no
  // device there) and UART (null: no port).
  // `modem` holds the sound-card terminal unit's settings.
  HostWiring(std::array<std::string, 3> entries, std::array<Uart8250*, 3> uarts, Machine& machine,
             ModemHostConfig modem = {});
  ~HostWiring() override;
  HostWiring(const HostWiring&) = delete;
  HostWiring& operator=(const HostWiring&) = delete;

  std::string open(int port) override;
  void release(int port) override;
  bool is_open(int port) const override;

  // The tuning display that sound units opened from now on feed (null:
  // none). It must outlive the wiring.
  void set_tuning(tuning::TuningModel* model) { m_tuning = model; }

 private:
  // Returns the index (0..2) of a port, or -1 when it is not one.
  static int index(int port);

  std::array<std::string, 3> m_entries;
  std::array<Uart8250*, 3> m_uarts;
  Machine& m_machine;
  ModemHostConfig m_modem;
  std::array<std::unique_ptr<SerialHost>, 3> m_hosts;
  tuning::TuningModel* m_tuning = nullptr;
};

}  // namespace zt
