// The serial driver proper: UART set-up through the registers of the port
// in use, the BIOS serial initialisation, the receive interrupt handler and
// its ring, reading received characters, sending one code at a time while
// the terminal loop keeps running, the transmitter and Morse key lines,
// the speed and code keys and the run-time change of port.
#include "link/serial.h"

#include <cstring>

#include "console/screen.h"
#include "frame/program.h"
#include "frame/terminal.h"
#include "link/codes.h"
#include "link/dosio.h"
#include "link/timers.h"

namespace zt {

namespace {

// The speed key's steps.
constexpr uint16_t kSpeeds[] = {45, 75, 110, 135, 300};

// Line-control bytes of the codes.
constexpr uint8_t kLcrBaudot = 0x04;  // 5 data bits, 1.5 stop bits
constexpr uint8_t kLcrAscii8 = 0x07;  // 8 data bits, 2 stop bits
constexpr uint8_t kLcrAscii7 = 0x06;  // 7 data bits, 2 stop bits

// Modem control after set-up: OUT2 (the interrupt line), DTR and RTS off.
constexpr uint8_t kMcrSetup = kMcrOut2;

// The BIOS's divisors for the speed field (bits 7-5) of the INT 0x14
// function 0 parameter byte: 110, 150, 300, 600, 1200, 2400, 4800, 9600.
constexpr uint16_t kBiosDivisors[8] = {1047, 768, 384, 192, 96, 48, 24, 12};

// Returns the UART of a port (1 COM1, 2 COM2, 3 COM3), or null when the
// machine has none there.
Uart8250* port_uart(Program& p, int port) {
  if (port < 1 || port > 3) return nullptr;
  return p.pf.com[port - 1];
}

Uart8250* uart(Program& p) { return port_uart(p, p.link.port); }

// Empties the ring (both indices to 0).
void empty_ring(ReceiveRing& r) {
  std::lock_guard g(r.lock);
  r.write_index.store(0);
  r.read_index.store(0);
}

// The receive interrupt handler of a port. Runs in the thread that
// delivered the byte (the host's reader, or the program's own thread in the
// simulation); it only stores the byte and wakes the foreground.
void receive_interrupt(Program& p, Uart8250& u) {
  uint8_t iir = u.in(kUartIir);
  if (iir & kIirRxData) ring_store(p, u.in(kUartRbr));
  for (int i = 0; i < 3; ++i) u.in(kUartIir);
  p.pf.machine.progress();
  p.pf.machine.wake();
}

void flip_modem_bit(Program& p, uint8_t bit) {
  Uart8250* u = uart(p);
  if (!u) return;
  u->out(kUartMcr, static_cast<uint8_t>(u->in(kUartMcr) ^ bit));
}

void take_port_vector(Program& p, int port) {
  Uart8250* u = port_uart(p, port);
  if (!u) return;
  u->set_interrupt_handler([&p, u] { receive_interrupt(p, *u); });
  p.link.handler_installed = true;
}

void unmask_port_line(Program& p, int port) {
  Uart8250* u = port_uart(p, port);
  if (!u) return;
  p.link.unmasked_at_start = u->irq_masked();
  if (p.link.unmasked_at_start) u->set_irq_masked(false);
}

// Masks the line again when this program unmasked it, and gives the vector
// back.
void release_port(Program& p, int port) {
  Uart8250* u = port_uart(p, port);
  if (u) {
    if (p.link.unmasked_at_start) u->set_irq_masked(true);
    u->set_interrupt_handler(nullptr);
  }
  p.link.unmasked_at_start = false;
  p.link.handler_installed = false;
}

}  // namespace

void ring_store(Program& p, uint8_t byte) {
  ReceiveRing& r = p.link.ring;
  std::lock_guard g(r.lock);
  uint16_t w = r.write_index.load(std::memory_order_relaxed);
  r.data[w] = byte;
  w = static_cast<uint16_t>((w + 1) % kRingSize);
  r.write_index.store(w);
  uint16_t ri = r.read_index.load(std::memory_order_relaxed);
  if (w == ri) r.read_index.store(static_cast<uint16_t>((ri + 1) % kRingSize));
}

uint16_t divisor_for(uint16_t speed) { return speed ? static_cast<uint16_t>(115200 / speed) : 2560; }

void uart_setup(Program& p) {
  Uart8250* u = uart(p);
  if (!u) return;
  u->out(kUartLcr, kLcrDlab);
  u->out(kUartRbr, static_cast<uint8_t>(p.link.divisor & 0xFF));
  u->out(kUartIer, static_cast<uint8_t>(p.link.divisor >> 8));
  u->out(kUartLcr, p.link.code == LineCode::Baudot ? kLcrBaudot : p.link.ascii_lcr);
  u->out(kUartMcr, kMcrSetup);
  u->out(kUartIer, kIerRxData);
  u->in(kUartRbr);
}

void bios_serial_init(Program& p, int port, uint8_t params) {
  Uart8250* u = port_uart(p, port);
  if (!u) return;
  uint16_t divisor = kBiosDivisors[params >> 5];
  u->out(kUartLcr, kLcrDlab);
  u->out(kUartIer, static_cast<uint8_t>(divisor >> 8));
  u->out(kUartRbr, static_cast<uint8_t>(divisor & 0xFF));
  u->out(kUartLcr, params & 0x1F);
  u->out(kUartIer, 0);  // the BIOS leaves every interrupt off
  // Function 0 returns the line and modem status.
  u->in(kUartLsr);
  u->in(kUartMsr);
}

void install_receive_handler(Program& p) {
  take_port_vector(p, p.link.port);
  unmask_port_line(p, p.link.port);
}

void remove_receive_handler(Program& p) { release_port(p, p.link.port); }

uint8_t read_received(Program& p) {
  ReceiveRing& r = p.link.ring;
  uint8_t b;
  {
    std::lock_guard g(r.lock);
    uint16_t ri = r.read_index.load(std::memory_order_relaxed);
    if (ri == r.write_index.load()) return 0;
    b = r.data[ri];
    r.read_index.store(static_cast<uint16_t>((ri + 1) % kRingSize));
  }
  p.pf.machine.progress();
  p.link.current_code = b;
  if (p.link.code == LineCode::Baudot) b = baudot_to_ascii(p, b);
  return b;
}

bool ring_has_data(const Program& p) { return p.link.ring.read_index.load() != p.link.ring.write_index.load(); }

namespace {

// Waits until the UART's holding and shift registers are both empty (LSR
// bit 6), running one pass of the terminal loop, or of the picture
// server's loop while it is on, per look at the register. While a code is
// on the line the host has a deadline for when it leaves: each pass polls
// the keyboard, and that poll blocks in Machine::idle until a key, a
// received byte or the code's end.
void wait_transmitter_empty(Program& p, Uart8250& u) {
  while (!(u.in(kUartLsr) & kLsrTxEmpty)) {
    if (p.term.server_on && p.link.server_pass) p.link.server_pass(p);
    else terminal_pass(p);
  }
}

}  // namespace

void transmit_code(Program& p, uint8_t code) {
  Uart8250* u = uart(p);
  if (!u) return;
  wait_transmitter_empty(p, *u);
  u->out(kUartRbr, code);
  p.pf.machine.progress();
}

void transmitter_on(Program& p) {
  start_minute_timer(p, p.tim.id_timer, 9);
  flip_modem_bit(p, kMcrRts);
  empty_ring(p.link.ring);
  if (Uart8250* u = uart(p)) u->in(kUartRbr);
}

void transmitter_off(Program& p) {
  // Unlike a plain flip, this first lets the last code leave the line:
  // dropping RTS while it is still being sent would cut it off the air.
  // The wait is about one character time and runs no terminal pass (the
  // caller may already be back in the receive state, where a key could
  // start another transmission); keys wait in the keyboard buffer. A line
  // that never reports the code gone is given up on after two character
  // times and a tick.
  if (Uart8250* u = uart(p)) {
    Machine& m = p.pf.machine;
    int64_t give_up = m.now_us() + 2 * u->line().char_time_us() + 60000;
    while (!(u->in(kUartLsr) & kLsrTxEmpty) && m.now_us() < give_up) {
      m.wake_at(give_up);
      m.idle();
    }
  }
  flip_modem_bit(p, kMcrRts);
  empty_ring(p.link.ring);
  if (Uart8250* u = uart(p)) u->in(kUartRbr);
}

void send_blanks(Program& p) {
  for (int i = 0; i < 50; ++i) transmit_code(p, 0);
}

void flip_dtr(Program& p) { flip_modem_bit(p, kMcrDtr); }

void step_speed(Program& p) {
  uint16_t speed = p.cfg.working.speed;
  uint16_t next = kSpeeds[0];
  for (size_t i = 0; i + 1 < std::size(kSpeeds); ++i)
    if (speed == kSpeeds[i]) next = kSpeeds[i + 1];
  p.cfg.working.speed = next;
  p.link.divisor = divisor_for(next);
  uart_setup(p);
}

void toggle_code(Program& p) {
  LinkState& l = p.link;
  if (l.code == LineCode::Baudot) {
    l.code = LineCode::Ascii;
    std::strcpy(l.mode_name, l.ascii_lcr == kLcrAscii7 ? "ASCII7" : "ASCII8");
    p.cfg.working.code = 2;
  } else {
    l.code = LineCode::Baudot;
    std::strcpy(l.mode_name, "BAUDOT");
    p.cfg.working.code = 1;
  }
  uart_setup(p);
}

void toggle_ascii_bits(Program& p) {
  LinkState& l = p.link;
  bool plain_receive = p.term.kbd_state == kKbdReceive && p.term.tx_state == kTxReceive;
  if (l.code != LineCode::Ascii || !plain_receive) {
    refusal_tone(p);
    return;
  }
  // A moment in Baudot between the two ASCII formats.
  l.code = LineCode::Baudot;
  uart_setup(p);
  settle_wait(p);
  l.code = LineCode::Ascii;
  if (l.ascii_lcr == kLcrAscii8) {
    l.ascii_lcr = kLcrAscii7;
    std::strcpy(l.mode_name, "ASCII7");
  } else {
    l.ascii_lcr = kLcrAscii8;
    std::strcpy(l.mode_name, "ASCII8");
  }
  write_text(p, 16, 72, 0, 7, kNoIntensity, 0, l.mode_name);
  uart_setup(p);
}

void take_working_line(Program& p) {
  LinkState& l = p.link;
  l.divisor = divisor_for(p.cfg.working.speed);
  l.code = p.cfg.working.code == 1 ? LineCode::Baudot : LineCode::Ascii;
  // Departure: ASCII comes back as ASCII8 in its line format as well as in
  // the shown name; after the ASCII7 toggle the name alone would say ASCII8
  // over a 7-bit line.
  l.ascii_lcr = kLcrAscii8;
  std::strcpy(l.mode_name, l.code == LineCode::Baudot ? "BAUDOT" : "ASCII8");
}

std::string change_port(Program& p, int new_port) {
  // Departure: the new port's far end is opened on the host first, and a
  // port that cannot be opened leaves the program where it was, rather
  // than on a line that does not work.
  if (std::string error = p.pf.wiring.open(new_port); !error.empty()) return error;
  int old_port = p.link.port;
  release_port(p, old_port);
  bios_serial_init(p, new_port, 0x03);
  settle_wait(p);
  wait_dos_idle(p);
  p.link.port = new_port;
  uart_setup(p);
  take_port_vector(p, new_port);
  unmask_port_line(p, new_port);
  // The old port's line is let go: its modem lines dropped, the device's
  // own settings back.
  if (old_port != new_port) {
    p.pf.wiring.release(old_port);
    // Departure: the old port's UART is also put back as nobody had set it
    // up (divisor 0, modem control 0), so that a serial printer there is set
    // up for printing when first used instead of sending at the terminal
    // unit's speed and in its code.
    if (Uart8250* u = port_uart(p, old_port)) u->reset();
  }
  return {};
}

void serial_shutdown(Program& p) {
  bios_serial_init(p, p.link.port, 0xA3);  // 2,400 baud, 8 data bits, 1 stop bit
  if (Uart8250* u = uart(p)) u->out(kUartMcr, 0);
}

}  // namespace zt
