#pragma once
// The receive path: from the receive ring into the receive buffer, the
// receive window and the printer. Two ways in share one line state: the
// receive-window writer shows and stores, the receive-path step stores
// unseen (for modes that cover the receive window).
#include <cstdint>

namespace zt {

struct Program;

// Reads one character and, outside a transmission, shows and stores it
// (a character read while transmitting is discarded).
void terminal_receive_step(Program& p);
// Shows and stores one character in the receive window (also fed the
// transmitted text by the sending modes).
void receive_window_write(Program& p, uint8_t ch);
// Reads one character and, outside a transmission, stores it unseen.
void receive_path_step(Program& p);
// Writes the received count ("%6ld") at row 16, column 15.
void show_received_count(Program& p);
// After a mode that kept received text off the screen: shows "=== PROCESSING
// SERIAL PORT DATA ===" at row 12, column 22, runs the receive-path step
// until the receive ring is empty, then erases the banner.
void drain_receive_ring(Program& p);

}  // namespace zt
