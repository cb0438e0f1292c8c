#pragma once
// The terminal loop: one pass reads at most one key and does what it asks,
// refusing what would clash with a transmission or a full-screen mode.
// The pass also runs nested, between the codes of every transmission.
namespace zt {

struct Program;

// Runs one pass; returns 0.
int terminal_pass(Program& p);

// Returns true while break mode runs, also while it sends a port or the
// date and time (transmit state 5 with the break buffer being typed into).
bool break_mode_running(const Program& p);

}  // namespace zt
