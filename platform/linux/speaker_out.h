#pragma once
// Where the PC speaker's tones go, as the host setting `speaker` chooses:
// a terminal bell for each (the Ui's bell()), each tone played at its
// pitch and length (ALSA in the terminal, SDL's audio in the window), a
// WAV file, or nowhere.
#include <memory>
#include <string>

#include "config/display_options.h"
#include "platform/speaker.h"
#include "platform/ui.h"

namespace zt {

class WindowModule;

class SpeakerOut {
 public:
  SpeakerOut();
  ~SpeakerOut();

  // Opens what the display settings choose for the front end in use. A
  // sound device or a file named but not to be had is an error (returned,
  // one line); the window's default sound device missing is no error: the
  // tones go unheard and *notice says why. The window's sound comes from
  // its module (loaded by then).
  std::string open(const DisplayHostConfig& display, std::string* notice, const WindowModule* window = nullptr);
  // The display whose bell rings for the bell choice.
  void attach(Ui& ui);
  ToneSink* sink();

 private:
  class Bell;
  std::unique_ptr<Bell> m_bell;
  std::unique_ptr<ToneSink> m_sink;
  bool m_use_bell = false;
};

}  // namespace zt
