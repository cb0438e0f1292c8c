#pragma once
// The receive path: from the receive ring into the receive buffer, the
// receive window and the printer.
#include <cstdint>

namespace zt {

struct Program;

// Reads one character and, outside a transmission, shows and stores it.
void terminal_receive_step(Program& p);
// Shows and stores one character in the receive window.
void receive_window_write(Program& p, uint8_t ch);
// Reads one character and, outside a transmission, stores it unseen.
void receive_path_step(Program& p);

}  // namespace zt
