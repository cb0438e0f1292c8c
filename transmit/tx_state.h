#pragma once
// Working state of keyboard transmission: the transmit column, the
// call-sign counter and its window, what is being sent, and the chosen
// block that Shift-F8 sends.
#include <cstdint>

namespace zt {

struct TypeText;

// The block chosen in block mode: which ring and the positions of its
// first and last character (both included). Block mode fills it in.
struct BlockChoice {
  int buffer = 0;          // 0 none, 1 the XMIT_SENT_PTR ring, 2 the receive buffer
  uint16_t start = 0;      // position of the first character
  uint16_t end = 0;        // position of the last character
};

constexpr int kCallWindow = 12;

struct TxState {
  int column = 1;                 // transmit column 1..73; 1 after every CR
  uint16_t callsign_counter = 0;  // characters since our call last went out
  char window[kCallWindow + 1] = {};  // last 12 sent characters, upper-cased
  int window_len = 0;
  TypeText* text = nullptr;       // the text type mode sends (type or break buffer)
  bool ended = false;             // the sending step ended the transmission
  bool file_pair_open = false;    // a Ctrl-F file name is being collected
  int port_depth = 0;             // nesting of message ports being sent
  uint16_t port_chain = 0;        // bit n: port n is being sent further up
  BlockChoice block;
  // The pix display in the receive window while pix is sent (it shares
  // the CR-seen and LF-last flags with the receive-window writer).
  int pix_column = 1;
  uint8_t pix_line_bits = 0;      // 0x01 LF, 0x0A CR
};

}  // namespace zt
