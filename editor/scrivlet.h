#pragma once
// The full-screen editor of the pix buffer (Ctrl-F3 from the terminal).
namespace zt {

struct Program;

// Opens the editor on the pix buffer: text loaded from a file is edited in
// that file's directory, received text asks for a place first; an empty
// pix buffer is refused with a notice. Returns to the terminal screen with
// what was received meanwhile taken into the receive buffer.
void pix_editor(Program& p);

}  // namespace zt
