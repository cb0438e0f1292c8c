/*
 * Decodes both forms of mouse report; a rejected SGR report leaves the caller's MouseReport
 * untouched.
 */
#include "platform/linux/term_mouse.h"

namespace zt {

bool parse_sgr_mouse(std::string_view params, char final_byte, MouseReport* out) {
  if (final_byte != 'M' && final_byte != 'm') return false;
  long v[3] = {-1, -1, -1};
  int i = 0;
  for (char c : params) {
    if (c == ';') {
      if (++i > 2) return false;
    } else if (c >= '0' && c <= '9') {
      if (v[i] < 0) v[i] = 0;
      // Once the value reaches 100000, further digits are dropped, so it cannot overflow.
      if (v[i] < 100000) v[i] = v[i] * 10 + (c - '0');
    } else {
      return false;
    }
  }
  if (i != 2 || v[0] < 0 || v[1] < 1 || v[2] < 1) return false;
  out->button = static_cast<int>(v[0]);
  out->column = static_cast<int>(v[1]);
  out->row = static_cast<int>(v[2]);
  out->press = final_byte == 'M';
  return true;
}

MouseReport parse_x10_mouse(uint8_t button, uint8_t column, uint8_t row) {
  MouseReport r;
  const int b = button - 32;
  // The wheel bit makes it a press whatever the low bits: 67 is a press, 3 a release with button
  // 0.
  r.press = (b & kMouseButtonMask) != 3 || (b & kMouseWheel);
  r.button = r.press ? b : b & ~kMouseButtonMask;
  r.column = column - 32;
  r.row = row - 32;
  return r;
}

}  // namespace zt
