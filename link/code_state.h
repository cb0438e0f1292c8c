#pragma once
// Shift states and pending line ends of the Baudot and ASCII codes.
#include <cstdint>
#include <functional>

namespace zt {

struct CodeState {
  bool rx_figures = false;   // receive shift: false letters, true figures
  bool tx_figures = false;   // transmit shift
  bool cr_pending = false;   // a CR was transmitted, no printable since
  bool lf_pending = false;   // an LF was transmitted, no printable since
  uint8_t tx_char = 0;       // the current character to transmit
  // Where the code operations send their codes when set; empty means the
  // serial driver's transmit-one-code. A seam for tests that look at the
  // code sequence alone.
  std::function<void(uint8_t)> code_tap;
};

}  // namespace zt
