// Temporary stand-in for the receive path.
#include "frame/receive.h"

#include "frame/program.h"
#include "link/serial.h"

namespace zt {

void terminal_receive_step(Program& p) {
  uint8_t ch = read_received(p);
  if (ch && p.term.tx_state == kTxReceive) receive_window_write(p, ch);
}

void receive_window_write(Program& p, uint8_t ch) {
  ch &= 0x7F;
  if (ch == 13 || ch == 10 || (ch >= 32 && ch <= 126)) store_received(p, ch);
}

void receive_path_step(Program& p) { terminal_receive_step(p); }

}  // namespace zt
