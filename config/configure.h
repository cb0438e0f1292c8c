#pragma once
// Ctrl-F1: the configuration screens as one visit, then the save of the
// settings, the question whether to use the changes now, and their use in
// the running program.
#include <cstdint>

namespace zt {

struct Program;

// Runs the five screens from screen 1 until the operator leaves with Enter
// or Esc; Enter after a change saves RTYCONFG.DAT; after a change asks
// whether the changes are used in this session and, for Y, applies them;
// then restores the terminal screen.
void configuration(Program& p);

// Copies the ten stored numbers into the working copy and puts them into
// effect: the print job of a printer that is left ended, the terminal unit
// moved when the serial port changed, the speed and code on the port in
// use, the border. `port_setting` is the working serial-port setting from
// before; a new port that cannot be opened is said on row 17, and the
// program stays on the old port with that setting.
void apply_settings(Program& p, uint16_t port_setting);

}  // namespace zt
