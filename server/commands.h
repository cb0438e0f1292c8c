#pragma once
// The command exchange of a logged-on caller: "//" and a keyword read from
// the line (at most 47 characters, ended by a control character, or at
// once by //WRITE), matched and answered, with the four-minute time-out.
namespace zt {

struct Program;

// State 2: waits for one command, carries it out and returns; four
// minutes without a complete command log the caller off.
void command_exchange(Program& p);

// The frame of every reply: row 17 blanked in the server set, the
// transmitter keyed, the status text on row 23, then a wait (ticks) for
// the caller's receiver; and at the end the transmitter unkeyed, row 17
// and the status blanked.
void begin_reply(Program& p, const char* status, int ticks = 2 * 18);
void end_reply(Program& p);
// A reply of one prepared text in that frame.
void send_reply(Program& p, const char* status, const char* text);

}  // namespace zt
