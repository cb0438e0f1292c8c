#pragma once
// The terminal loop: one pass reads at most one key and does what it asks,
// refusing what would clash with a transmission or a full-screen mode.
namespace zt {

struct Program;

// Runs one pass; returns 0.
int terminal_pass(Program& p);

}  // namespace zt
