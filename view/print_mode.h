#pragma once
// Print mode (F9): prints the pix buffer, the receive buffer or the block
// chosen in the receive buffer, whole or as a fill of pix lines, on the
// configured printer, from a menu in the menu area while the receive window
// goes on below. While it prints, the terminal loop gets a pass per byte;
// Esc there stops the printing.
namespace zt {

struct Program;

// Runs print mode until Esc or the printer is found not ready; returns to
// the terminal screen.
void print_mode(Program& p);

// The page shown instead of a printing menu when the printer is not ready
// (print mode and the server log print): the two lines at rows 4 and 6,
// the printer's not-ready tone (once for the failure: the failed ready
// test before it has sounded it) and a key wait.
void printer_not_ready_page(Program& p);

}  // namespace zt
