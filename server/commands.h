#pragma once
// The command exchange of a logged-on caller: "//" and a keyword read from
// the line (at most 47 characters, ended by a control character, or at
// once by //WRITE), matched and answered, with the four-minute time-out.
namespace zt {

struct Program;

// State 2: waits for one command, carries it out and returns; four
// minutes without a complete command log the caller off.
void command_exchange(Program& p);

}  // namespace zt
