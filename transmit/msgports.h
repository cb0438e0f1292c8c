#pragma once
// The message-port editor, opened from the Edit/View menu with M and a port
// digit: the typing keys edit the port in place in rows 3 to 8 (through the
// text-entry context), and the changed port can be written back as its
// record of MSG-PORT.DAT (never port 0, whose test line returns at each
// start).
#include <cstdint>

namespace zt {

struct Program;

// Limits of a port while it is edited.
constexpr int kPortEditCharLimit = 1010;
constexpr int kPortEditLineLimit = 18;

// Menu key M: asks for a port digit in the menu body and runs the editor
// for it; Esc goes back without one.
void port_number_prompt(Program& p);
// Runs the editor for port n (0 to 9) until Esc, then offers the save.
void message_port_editor(Program& p, int n);
// Draws one port byte at the edited text's line and column, keeping the
// line tables (window rows 3 to 8; the caller counts the byte).
void draw_port_char(Program& p, uint8_t b);

}  // namespace zt
