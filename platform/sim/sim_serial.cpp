/*
 * Plays the line behind a UART by turning both directions into actions on the virtual clock.
 * inject() queues the arrival of a code; send() records a code and queues its completion, so the
 * UART is told on the program thread. Each action ends with progress(), so that idle() can return
 * to the program before time moves on. m_lock guards the records and settings and is released
 * before send() queues its action.
 */
#include "platform/sim/sim_serial.h"

#include <algorithm>

namespace zt {

SimSerial::SimSerial(SimMachine& machine, Uart8250& uart) : m_machine(machine), m_uart(uart) {
  m_uart.attach(this);
}

SimSerial::~SimSerial() {
  if (m_uart.host() == this) m_uart.attach(nullptr);
}

void SimSerial::inject(int64_t at_us, uint8_t code) {
  // The queued action holds this, so the object has to outlive the codes it has injected.
  m_machine.at(at_us, [this, code] {
    m_uart.received(code);
    m_machine.progress();
  });
}

int64_t SimSerial::inject(int64_t at_us, const std::vector<uint8_t>& codes, int64_t spacing_us) {
  if (spacing_us <= 0) spacing_us = m_uart.line().char_time_us();
  // Three codes from 1000 at a spacing of 100 arrive at 1000, 1100 and 1200, and 1300 is returned,
  // so a further call can carry on from there.
  for (uint8_t c : codes) {
    inject(at_us, c);
    at_us += spacing_us;
  }
  return at_us;
}

int64_t SimSerial::inject_text(int64_t at_us, const std::string& bytes, int64_t spacing_us) {
  return inject(at_us, std::vector<uint8_t>(bytes.begin(), bytes.end()), spacing_us);
}

std::vector<SimSerial::Sent> SimSerial::sent() const {
  std::lock_guard g(m_lock);
  return m_sent;
}

std::vector<SimSerial::ModemChange> SimSerial::modem_changes() const {
  std::lock_guard g(m_lock);
  return m_modem;
}

std::vector<SimSerial::LineChange> SimSerial::line_changes() const {
  std::lock_guard g(m_lock);
  return m_lines;
}

std::vector<uint8_t> SimSerial::sent_codes() const {
  std::lock_guard g(m_lock);
  std::vector<uint8_t> out;
  for (const Sent& s : m_sent) out.push_back(s.code);
  return out;
}

void SimSerial::clear_records() {
  std::lock_guard g(m_lock);
  m_sent.clear();
  m_modem.clear();
  m_lines.clear();
}

void SimSerial::set_echo(bool on) {
  std::lock_guard g(m_lock);
  m_echo = on;
}

void SimSerial::set_modem_status(uint8_t msr) {
  std::lock_guard g(m_lock);
  m_msr = msr;
}

void SimSerial::set_problem(std::string text) {
  std::lock_guard g(m_lock);
  m_problem = std::move(text);
}

void SimSerial::set_line(const LineParams& params) {
  std::lock_guard g(m_lock);
  m_line = params;
  m_lines.push_back({m_machine.now_us(), params});
}

void SimSerial::set_modem_control(uint8_t mcr) {
  std::lock_guard g(m_lock);
  // Repeating the last recorded value adds no record; after clear_records() the next value is
  // recorded even if unchanged.
  if (!m_modem.empty() && m_modem.back().mcr == mcr) return;
  m_mcr = mcr;
  m_modem.push_back({m_machine.now_us(), mcr});
}

void SimSerial::send(uint8_t code) {
  int64_t now = m_machine.now_us();
  int64_t done;
  bool echo;
  {
    std::lock_guard g(m_lock);
    m_sent.push_back({now, code, m_mcr, m_line});
    // A line with no speed set still takes a moment.
    done = now + std::max<int64_t>(m_line.char_time_us(), 1);
    // Echo is settled when the code is sent; switching it later does not affect codes already on
    // the line.
    echo = m_echo;
  }
  m_machine.at(done, [this, code, echo] {
    m_uart.transmitted();
    if (echo) m_uart.received(code);
    m_machine.progress();
  });
}

uint8_t SimSerial::modem_status() {
  std::lock_guard g(m_lock);
  return m_msr;
}

std::string SimSerial::problem() const {
  std::lock_guard g(m_lock);
  return m_problem;
}

}  // namespace zt
