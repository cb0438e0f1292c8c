/*
 * Attaches and detaches the simulated lines as the program opens and releases its COM ports. Ports
 * count as open from construction, since each SimSerial has already attached itself to its UART.
 */
#include "platform/sim/sim_wiring.h"

namespace zt {

SimWiring::SimWiring(std::array<Uart8250*, 3> uarts, std::array<SimSerial*, 3> lines) {
  for (int i = 0; i < 3; ++i) {
    m_ports[i].uart = uarts[i];
    m_ports[i].line = lines[i];
  }
}

SimWiring::Port* SimWiring::port_of(int port) { return port >= 1 && port <= 3 ? &m_ports[port - 1] : nullptr; }

void SimWiring::refuse(int port, std::string reason) {
  if (Port* p = port_of(port)) p->refusal = std::move(reason);
}

int SimWiring::releases(int port) const { return port >= 1 && port <= 3 ? m_ports[port - 1].releases : 0; }

std::string SimWiring::open(int port) {
  std::string name = "COM" + std::to_string(port);
  Port* p = port_of(port);
  if (!p || !p->uart) return name + ": no such port";
  // The refusal is checked before the open flag, so it also fails a port that is already open.
  if (!p->refusal.empty()) return name + ": " + p->refusal;
  if (p->open) return {};
  p->uart->attach(p->line);
  p->open = true;
  return {};
}

void SimWiring::release(int port) {
  Port* p = port_of(port);
  if (!p || !p->open) return;
  // Drops the modem lines before detaching, so the line records the change to 0.
  p->line->set_modem_control(0);
  p->uart->attach(nullptr);
  p->open = false;
  ++p->releases;
}

bool SimWiring::is_open(int port) const { return port >= 1 && port <= 3 && m_ports[port - 1].open; }

}  // namespace zt
