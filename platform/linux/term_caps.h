#pragma once
// What the terminal front end needs to know about the terminal type named
// by TERM, beyond what every xterm-compatible terminal does.
#include <string>

namespace zt {

struct TermCaps {
  // The Linux text console: no modifyOtherKeys or kitty probes (older
  // kernels misread ESC [> sequences as colour changes), its own cursor
  // shape sequence (ESC [?n c) and bold for bright colours.
  bool linux_console = false;
  // Erasing and scrolling fill with the current background colour
  // (terminfo "bce"; tmux does it whatever TERM says).
  bool bce = false;
};

// Returns the capabilities of terminal type term (the TERM value; empty
// or unknown gives the cautious defaults). in_tmux: the TMUX variable is set.
TermCaps term_caps(const std::string& term, bool in_tmux);

}  // namespace zt
