#pragma once
// The receive buffer saved to a file (F4) and the auto-save file opened
// (Ctrl-F9); the auto-save's block writes and its close are in autosave.h.
namespace zt {

struct Program;

// Asks for a file and writes the receive buffer's text to it, oldest
// first (65,500 characters once it has wrapped). Silent when it worked;
// the DISK FULL or ERROR #3 DISK WRITE PROTECT notice otherwise. The
// receive buffer is not changed.
void save_receive_buffer(Program& p);

// Asks for a file and opens it as the auto-save file, empty. Returns 0
// when it is open (p.files.autosave_open), 1 when not; the function-key
// line's background is then set back to 7.
int start_autosave(Program& p);

}  // namespace zt
