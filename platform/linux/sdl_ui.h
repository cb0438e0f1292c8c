#pragma once
// The window front end: the PC's text screen in a window of its own
// (SDL2), drawn from the console font as a VGA monitor showed it
// (sdl_screen.h), and the keys of the PC keyboard from the window's raw key
// events (sdl_keys.h), Shift, Ctrl and Alt held alone among them. It needs
// no terminal.
//
// The window lives on a thread of its own, which sleeps in SDL's event wait
// until an event comes, the program shows something new, or the next blink
// edge is due (only while something blinks): present() compares the video
// state with what it last handed over and, when it changed, hands the new
// state over and wakes the thread. Keys go the other way: the thread queues
// them and makes input_fd() readable; pump() presses them on the program's
// side, as the terminal front end does. Only the changed cells are copied
// to the screen, each pixel an integer square (the largest scale that fits
// the window, the picture centred on black).
//
// While a sound-card terminal unit feeds the tuning display's model, a
// panel below the text screen shows it (sdl_tuning_panel.h) and the window
// grows to hold it (shrinking again when it goes); the text screen's pixels
// stay as they are, at the top of the picture. The model wakes the thread
// when it changes; the panel is drawn at most kPanelDrawsPerSecond times a
// second, only when something in it changed. A left click on the panel
// puts the signal's centre on the clicked column's frequency.
//
// The program loads this front end as a module of its own
// (window_module.h, sdl_module.cpp) only when the window is used.
//
// Closing the window ends the program as a terminating signal does
// (SIGTERM: the transmitter is unkeyed and the serial lines are given
// back); the program's own way out is Ctrl-O, Ctrl-U.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/psf_font.h"
#include "platform/linux/sdl_keys.h"
#include "platform/linux/sdl_screen.h"
#include "platform/linux/window_module.h"
#include "platform/tuning/tuning_model.h"
#include "platform/ui.h"

namespace zt {

class SdlUi : public Ui {
 public:
  using Options = WindowOptions;
  static constexpr int kPanelDrawsPerSecond = 4;

  // Opens the window; error() says why when it could not.
  SdlUi(const CellFont& font, const Options& options);
  ~SdlUi() override;
  SdlUi(const SdlUi&) = delete;
  SdlUi& operator=(const SdlUi&) = delete;

  const std::string& error() const { return m_error; }

  void present(const VideoAdapter& video) override;
  int input_fd() const override { return m_input_fd; }
  void pump(BiosKeyboard& kbd) override;
  void suspend() override {}
  void resume() override {}
  // The desktop's bell (X11), for a full key buffer and DOS's BEL.
  void bell() override;

  // Returns how many times the window thread drew (for benchmarks).
  uint64_t frames() const { return m_frames.load(); }

 private:
  void run(const CellFont& font, Options options, std::promise<std::string>* ready);
  void wake(int code);
  void queue(const std::vector<KeyboardAction>& actions);

  std::thread m_thread;
  std::string m_error;
  int m_input_fd = -1;
  uint32_t m_event_type = 0;
  std::atomic<bool> m_quit{false};
  std::atomic<uint64_t> m_frames{0};
  tuning::TuningModel* m_tuning = nullptr;
  std::atomic<bool> m_tuning_changed{false};  // set by the model's hook, taken by the thread

  // Handed over from present().
  std::mutex m_lock;
  AdapterState m_sent;       // the program's side: what was last handed over
  AdapterState m_pending;    // under m_lock
  bool m_have_sent = false;
  std::vector<KeyboardAction> m_input;  // under m_lock
};

}  // namespace zt
