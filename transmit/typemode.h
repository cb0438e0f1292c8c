#pragma once
// Type mode and break mode: typed text goes on the air word by word, with
// marks that send the date and time, message ports, a bell or a file, the
// ticker on row 17, echo to the receive window and the station-ID rule.
#include <cstdint>

namespace zt {

struct Program;
struct TypeText;

// Above this many characters since the station's call sign went out, the
// end mark is refused and a return to receive sends the Morse
// identification first.
constexpr int kCallSignLimit = 300;

// Runs type mode (or break mode, by the transmit state) on the current
// text-entry context until the transmission ends: an end mark sent, a
// return-to-receive request, or (break mode) Ctrl-T asking for type mode.
// The caller keys and unkeys the transmitter.
void type_mode(Program& p);
// Sends what the pending counts of the text being sent allow: whole words,
// line ends, marks; one terminal-loop pass after each character. Sets
// p.tx.ended when the transmission is to end.
void sending_step(Program& p);
// Sends a marked block (Shift-F8): 1 the XMIT_SENT_PTR ring, else the
// receive buffer, from the block's start to its end (both included), in
// transmit state 5 as a port is.
void send_marked_block(Program& p, int which);
// Sends the pix buffer whole (fill false) or as the chosen fill, stopping
// at a Ctrl-Z, at the fill's end line or on a return-to-receive request.
// Nothing is sent while no pix file is loaded.
void send_pix_buffer(Program& p, bool fill);

}  // namespace zt
