#pragma once
// Line state shared by both ways received text comes in.
#include <cstdint>

namespace zt {

// Line-end bits of the receive line state.
constexpr uint8_t kLineEndLf = 0x01;  // set by LF
constexpr uint8_t kLineEndCr = 0x0A;  // set by CR

struct RecvState {
  int column = 1;           // receive window column of the next character (1..80)
  int wrap_count = 0;       // breaks since the last CR or LF
  bool cr_seen = false;     // a CR was stored, no printable since: more CRs are dropped
  bool lf_last = false;     // the last line end handled was an LF
  bool cr_scrolled = false; // writer only: scrolled for a CR, no printable since
  uint8_t line_end_bits = 0;  // kLineEndLf / kLineEndCr
  uint8_t ch = 0;           // the current character
  int top_row = 2;          // receive window top (10 while a menu shows)
};

}  // namespace zt
