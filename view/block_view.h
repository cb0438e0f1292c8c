#pragma once
// The two views of block mode: a ring shown as a raw grid of 1,120 cells a
// page on rows 2 to 15 (CR as a left arrow, LF as a down arrow), with the
// cursor keys, the paging keys (receive buffer only), the temporary marks
// (Ctrl-B start, Ctrl-E end) and F8, which makes them the chosen block.
namespace zt {

struct Program;

enum class BlockRing { kSent = 1, kReceive = 2 };

// Runs a view until F8 or Esc (the receive view also ends at the first key
// after the receive buffer has wrapped). Leaves rows 1 to 16 to the caller.
void block_view(Program& p, BlockRing ring);

}  // namespace zt
