#pragma once
// A display with no terminal: the test reads video memory itself. Counts
// what the program asked of the display.
#include <string>

#include "platform/ui.h"

namespace zt {

class HeadlessUi : public Ui {
 public:
  void present(const VideoAdapter&) override { ++presents; }
  int input_fd() const override { return -1; }
  void pump(BiosKeyboard&) override {}
  void suspend() override { ++suspends; }
  void resume() override { ++resumes; }
  void bell() override { ++bells; }
  void dos_output(const char* text) override { output += text; }

  int presents = 0, suspends = 0, resumes = 0, bells = 0;
  std::string output;
};

}  // namespace zt
