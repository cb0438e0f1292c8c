#pragma once
// The marks that send stored text from type mode: the date and time with
// the time-zone suffix, and the message ports (which may call other ports).
#include <cstdint>

namespace zt {

struct Program;

// Deepest nesting of message ports calling ports.
constexpr int kMaxPortDepth = 10;

// Writes the 24-character date-and-time text " MM/DD/YY  HH:MM:SS xST "
// (xDT in daylight time, x the time-zone letter).
void format_date_time(const Program& p, char out[64]);
// Sends the date and time at the transmit column with the line-break rule
// (a space at column 1 is skipped), one terminal-loop pass after each
// character.
void send_date_time(Program& p);
// Sends message port n (mark 0xF0 + n) at the transmit column. Returns true
// when a return-to-receive request stopped it (CR and two LFs were sent).
bool send_message_port(Program& p, uint8_t mark);

}  // namespace zt
