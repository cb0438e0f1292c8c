#pragma once
// The editor keys that show a box or ask: block delete, copy and undelete
// with their checks and notices. Each leaves the window to be drawn again.
namespace zt {

struct Program;

void delete_block_key(Program& p);   // Ctrl-D in block mode
void copy_block_key(Program& p);     // Ctrl-O in block mode
void restore_block_key(Program& p);  // Alt-R in block mode

}  // namespace zt
