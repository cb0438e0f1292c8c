#pragma once
// Sending the pix buffer from type mode (whole or as a fill), the pix
// display in the receive window, a marked block of one of the rings, and
// the Ctrl-F file of type mode.
#include <cstdint>
#include <string>

namespace zt {

struct Program;

// Shows one sent pix character on row 15 of the receive window (highlight
// set), echoing it to the printer while printer echo is on.
void pix_display(Program& p, uint8_t ch);
// Loads the named file into the pix buffer and sends it whole. Returns
// false when the file was not loaded (nothing is reported).
bool load_and_send_pix(Program& p, const std::string& name);

}  // namespace zt
