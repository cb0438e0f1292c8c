#pragma once
// The Morse identification: the element table spelling the station's call
// sign, and whether its banner is on row 25.
#include <cstdint>
#include <vector>

namespace zt {

// Element bytes of the table.
constexpr uint8_t kCwDot = 5;
constexpr uint8_t kCwDash = 10;
constexpr uint8_t kCwLetterGap = 15;  // any byte other than dot, dash, end
constexpr uint8_t kCwEnd = 100;

struct CwState {
  std::vector<uint8_t> table{kCwEnd};  // always ends with kCwEnd
  bool banner_showing = false;
};

}  // namespace zt
