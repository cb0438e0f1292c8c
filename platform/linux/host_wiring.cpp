#include "platform/linux/host_wiring.h"

#include "platform/linux/serial_open.h"
#include "platform/sound_unit.h"

namespace zt {

HostWiring::HostWiring(std::array<std::string, 3> entries, std::array<Uart8250*, 3> uarts, Machine& machine,
                       ModemHostConfig modem)
    : m_entries(std::move(entries)), m_uarts(uarts), m_machine(machine), m_modem(std::move(modem)) {}

HostWiring::~HostWiring() {
  for (int port = 1; port <= 3; ++port) release(port);
}

int HostWiring::index(int port) { return port >= 1 && port <= 3 ? port - 1 : -1; }

std::string HostWiring::open(int port) {
  std::string name = "COM" + std::to_string(port);
  int i = index(port);
  if (i < 0 || !m_uarts[i]) return name + ": no such port";
  if (m_hosts[i]) return {};
  SerialOpenResult r = open_serial(name, m_entries[i], *m_uarts[i], m_machine, m_modem);
  m_hosts[i] = std::move(r.host);
  // The far ends are opened by kind from a table; only a sound unit has a
  // spectrum to show.
  if (auto* unit = dynamic_cast<SoundUnit*>(m_hosts[i].get()); unit && m_tuning) unit->attach_tuning(m_tuning);
  return r.error;
}

void HostWiring::release(int port) {
  int i = index(port);
  if (i < 0 || !m_hosts[i]) return;
  m_uarts[i]->attach(nullptr);
  if (auto* unit = dynamic_cast<SoundUnit*>(m_hosts[i].get())) unit->attach_tuning(nullptr);
  m_hosts[i].reset();  // drops the lines, puts the device's settings back
}

bool HostWiring::is_open(int port) const {
  int i = index(port);
  return i >= 0 && m_hosts[i] != nullptr;
}

}  // namespace zt
