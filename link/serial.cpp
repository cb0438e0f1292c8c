// Temporary stand-in: the serial driver's owner replaces this file.
#include "link/serial.h"

#include "frame/program.h"

namespace zt {

uint16_t divisor_for(uint16_t speed) { return speed ? static_cast<uint16_t>(115200 / speed) : 2560; }
void uart_setup(Program&) {}
void bios_serial_init(Program&, int, uint8_t) {}
void install_receive_handler(Program& p) { p.link.handler_installed = true; }
void remove_receive_handler(Program& p) { p.link.handler_installed = false; }
uint8_t read_received(Program& p) {
  ReceiveRing& r = p.link.ring;
  uint16_t ri = r.read_index.load();
  if (ri == r.write_index.load()) return 0;
  uint8_t b = r.data[ri];
  r.read_index.store((ri + 1) % kRingSize);
  p.pf.machine.progress();
  return b;
}
bool ring_has_data(const Program& p) { return p.link.ring.read_index.load() != p.link.ring.write_index.load(); }
void transmit_code(Program&, uint8_t) {}
void transmitter_on(Program&) {}
void transmitter_off(Program&) {}
void send_blanks(Program&) {}
void flip_dtr(Program&) {}
void step_speed(Program&) {}
void toggle_code(Program&) {}
void toggle_ascii_bits(Program&) {}
void change_port(Program&, int) {}
void serial_shutdown(Program&) {}
bool printer_ready(Program&) { return false; }
void print_char(Program&, uint8_t) {}
void take_vectors(Program& p) { p.link.vectors_taken = true; }
void give_back_vectors(Program& p) { p.link.vectors_taken = false; }

}  // namespace zt
