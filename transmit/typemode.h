#pragma once
// Type mode and break mode: typed text goes on the air word by word, with
// marks that send the date and time, message ports, a bell or a file, the
// ticker on row 17, echo to the receive window and the station-ID rule.
#include <cstdint>

namespace zt {

struct Program;

// Runs type mode (or break mode, by the transmit state) on the current
// text-entry context until the transmission ends. The caller keys and
// unkeys the transmitter.
void type_mode(Program& p);
// Sends a marked block (Shift-F8): 1 the XMIT_SENT_PTR ring, else the
// receive buffer.
void send_marked_block(Program& p, int which);
// Sends the pix buffer whole (fill false) or as the chosen fill.
void send_pix_buffer(Program& p, bool fill);

}  // namespace zt
