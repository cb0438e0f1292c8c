#pragma once
// Print mode's flags that outlive one print. (The print-mode and abort
// flags, which the terminal loop reads, are p.term.printing and
// p.term.print_abort.)
namespace zt {

struct PrintState {
  bool auto_linefeed = false;  // an LF after every CR of the text; off each time the menu shows
  bool tilde = false;          // "~" prints as a page skip and counts ten lines; Alt-W, for the run
};

}  // namespace zt
