#pragma once
// The pix buffer's companions: what is loaded, the fill chosen, the fill
// line fields.
#include <cstdint>

namespace zt {

struct PixState {
  char load_name[80] = {};   // file name or pattern to load (wild cards allowed); the load empties it
  char name[13] = {};        // 8.3 name of the file in the pix buffer; empty: none loaded
  int fill_start = 0;        // fill start line (from 1); 0: no fill chosen
  int fill_end = 0;          // fill end limit: the end line plus one; 0: no fill chosen
  uint16_t fill_offset = 0;  // where the fill begins in the pix buffer
  bool fill = false;         // a fill, not the whole buffer, is being sent
  char start_digits[9] = {};  // the fill line fields' texts (four digits at most)
  char end_digits[9] = {};
  int field_column = 25;     // first column of the fill line-number field; its caller sets it
};

}  // namespace zt
