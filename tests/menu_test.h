#pragma once
// A whole program for the tests of the menus over the receive window, with
// ASCII reception, and keys that each let eight ticks pass after the press
// (long enough for the tone a menu sounds) before the screen is read.
#include <gtest/gtest.h>

#include <string>

#include "frame/program.h"
#include "platform/keyboard.h"
#include "tests/harness.h"

namespace zt {

class MenuTest : public ::testing::Test {
 protected:
  explicit MenuTest(HarnessOptions options = {}) : h(std::move(options)), p(h.program()) {
    p.link.code = LineCode::Ascii;
  }
  void key(uint16_t word) {
    h.press(word);
    h.run_ticks(8);
  }
  void ext(uint8_t scan) { key(static_cast<uint16_t>(scan << 8)); }
  void letter(char c) {
    h.type(std::string(1, c));
    h.run_ticks(8);
  }
  void ctrl(char c) {
    h.ctrl(c);
    h.run_ticks(8);
  }
  // Puts text into the receive buffer as the receive path stores it.
  void store(const std::string& text) {
    for (unsigned char c : text) store_received(p, c);
  }
  Harness h;
  Program& p;
};

}  // namespace zt
