#pragma once
// Line state shared by both ways received text comes in.
#include <cstdint>

namespace zt {

struct RecvState {
  int column = 1;           // receive window column of the next character
  int wrap_count = 0;       // breaks since the last CR or LF
  bool cr_seen = false;
  bool lf_last = false;
  bool cr_scrolled = false;
  uint8_t line_end_bits = 0;  // 0x01 LF, 0x0A CR
  uint8_t ch = 0;
  int top_row = 2;          // receive window top (10 while a menu shows)
};

}  // namespace zt
