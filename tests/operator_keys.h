#pragma once
// The operator at the keyboard of a harness program: keys pressed one at a
// time, each given time for the tones it sounds; and a routine run on the
// program thread while the program waits.
#include <string>

#include "platform/keyboard.h"
#include "tests/harness.h"

namespace zt {

struct OperatorKeys {
  Harness& h;
  static constexpr int kTicks = 6;  // longer than the longest tone (5 ticks)

  void keys(const std::string& text) {
    for (char c : text) {
      h.type(std::string(1, c));
      h.run_ticks(kTicks);
    }
  }
  void ext(uint8_t scan) {
    h.ext(scan);
    h.run_ticks(kTicks);
  }
  void esc() {
    h.press(0x011B);
    h.run_ticks(kTicks);
  }
  void ctrl(char letter) {
    h.ctrl(letter);
    h.run_ticks(kTicks);
  }
};

// Runs a routine on the program thread while the program waits; returns
// once the program waits again (the routine may itself wait for keys).
template <typename F>
void on_program(Harness& h, F f) {
  h.machine().at(h.now(), [&h, f] { f(h.program()); });
  h.settle();
}

}  // namespace zt
