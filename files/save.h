#pragma once
// The receive buffer saved to a file (F4) and the auto-save file opened
// (Ctrl-F9); the auto-save's block writes and its close are in autosave.h.
#include <cstdint>

namespace zt {

struct Program;

// Asks for a file and writes the receive buffer's text to it, oldest
// first (65,500 characters once it has wrapped). Silent when it worked;
// the DISK FULL or ERROR #3 DISK WRITE PROTECT notice otherwise. The
// receive buffer is not changed.
void save_receive_buffer(Program& p);

// Writes text to the file that the create step left open, in up to two
// parts (the second only while DOS has reported no critical error), closes
// it and says when not all of it was written: the ERROR #3 DISK WRITE
// PROTECT notice after a critical error, the DISK FULL notice after a
// short write (the part written stays on disk). Then empties the save
// field and ends the dialogue (row 17 restored).
void write_save_file(Program& p, const uint8_t* first, int first_count, const uint8_t* second = nullptr,
                     int second_count = 0);

// Asks for a file and opens it as the auto-save file, empty. Returns 0
// when it is open (p.files.autosave_open), 1 when not; the function-key
// line's background is then set back to 7.
int start_autosave(Program& p);

}  // namespace zt
