#pragma once
// The pix buffer's companions: what is loaded and the fill chosen.
#include <cstdint>

namespace zt {

struct PixState {
  char load_name[80] = {};   // path the pix was loaded from
  char name[13] = {};        // file name shown on the title line
  int fill_start = 0;        // fill start line
  int fill_end = 0;          // fill end limit
  uint16_t fill_offset = 0;  // offset of the fill's start line
  bool fill = false;         // a fill is set
};

}  // namespace zt
