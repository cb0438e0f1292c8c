#pragma once
// Working state of keyboard transmission.
#include <cstdint>

namespace zt {

struct TxState {
  int column = 1;                 // transmit column 1..73
  uint16_t callsign_counter = 0;  // characters since our call last went out
  char window[13] = {};           // last 12 sent characters, upper-cased
  int port_depth = 0;             // nesting of message ports being sent
};

}  // namespace zt
