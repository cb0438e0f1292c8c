#pragma once
// Block mode (F8): the operator picks a stretch of one of the two rings,
// the receive buffer or the XMIT_SENT_PTR ring of sent characters, by
// marking its first and last character on a raw grid of the ring, and
// saves it to disk or deletes it from the receive buffer. The chosen block
// (TxState::block) outlives block mode: Shift-F8 sends it, print mode
// prints it and the load menu copies it.
namespace zt {

struct Program;

// Runs the block menu until Esc; keyboard state 4 while it runs.
void block_mode(Program& p);

// Forgets the chosen block (block buffer 0, no marks).
void clear_block(Program& p);

}  // namespace zt
