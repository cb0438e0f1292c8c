#pragma once
// What the terminal front end needs to know about the terminal, beyond
// what every xterm-compatible terminal does: from the terminal type named
// by TERM (its terminfo entry) and what the environment says of it.
#include <string>

#include "platform/linux/term_colour.h"

namespace zt {

struct TermCaps {
  // The Linux text console: no modifyOtherKeys or kitty probes (older
  // kernels misread ESC [> sequences as colour changes), its own cursor
  // shape sequence (ESC [?n c) and bold for bright colours.
  bool linux_console = false;
  // Erasing and scrolling fill with the current background colour
  // (terminfo "bce"; tmux does it whatever TERM says).
  bool bce = false;
  // The colours it can show (term_colour.h).
  ColourDepth colours = ColourDepth::Ansi16;
};

// Returns the capabilities of terminal type term (the TERM value; empty
// or unknown gives the cautious defaults). in_tmux: the TMUX variable is
// set; colorterm: the COLORTERM variable (empty when unset).
TermCaps term_caps(const std::string& term, bool in_tmux, const std::string& colorterm = {});

}  // namespace zt
