#pragma once
// The Morse identification table built from the station's call sign.
#include <cstdint>
#include <vector>

namespace zt {

struct CwState {
  std::vector<uint8_t> table{100};  // 5 dot, 10 dash, 15 letter gap, 100 end
  bool banner_showing = false;
};

}  // namespace zt
