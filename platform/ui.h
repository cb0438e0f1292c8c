#pragma once
// The operator's display and keyboard as the program's host sees them: the
// terminal front end on Linux, a headless one in tests. The machine calls
// present() before it blocks and pump() when input is ready.
#include <cstdint>

namespace zt {

class VideoAdapter;
class BiosKeyboard;

class Ui {
 public:
  virtual ~Ui() = default;
  // Brings the display up to date with the active page, cursor and border.
  virtual void present(const VideoAdapter& video) = 0;
  // Returns the descriptor to wait on for input, or -1 when there is none.
  virtual int input_fd() const = 0;
  // Reads what input is ready, decodes it and presses the keys.
  virtual void pump(BiosKeyboard& kbd) = 0;
  // Hands the terminal back (shell) and takes it again.
  virtual void suspend() = 0;
  virtual void resume() = 0;
  // One audible signal for a tone (the terminal has no pitch).
  virtual void bell() = 0;
  // Writes text through the console as DOS character output would (the
  // line-wrap sequences of the program go here; the terminal ignores them).
  virtual void dos_output(const char* text) { (void)text; }
};

}  // namespace zt
