#pragma once
// The editor's key loop: the screen drawn from the pix buffer's text, one
// key at a time through the key table of edit and block mode, until Esc in
// edit mode leaves the edited text in the pix buffer. While it waits for a
// key, received text goes on into the receive buffer unseen.
namespace zt {

struct Program;

// Builds the text model from the pix buffer, draws the editor's screen and
// runs the key loop; returns with the pix buffer and its length holding
// the edited text.
void edit_pix_text(Program& p);

}  // namespace zt
