#pragma once
// The auto-save file's block writes and its close.
namespace zt {

struct Program;

// Writes the full 512-byte block to the auto-save file; a short write or a
// critical error closes the auto-save. Then renews the duplicate handle so
// that the file's directory entry is brought up to date.
void autosave_write_block(Program& p);

// Writes the block's pending characters, closes the file, marks the
// auto-save closed, clears its name and sets row 25's background back to 7.
void close_autosave(Program& p);

}  // namespace zt
