#pragma once
// Where the PC speaker's tones go besides a terminal bell: a WAV file, the
// sound card through ALSA (the terminal front end) and through SDL's audio
// (the window, sdl_audio.h). Each takes the speaker's starts and stops as
// they happen, timed on the steady clock, and plays or writes each tone at
// its pitch and for its length (ToneSynth).
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/linux/tone_synth.h"
#include "platform/linux/wav_file.h"
#include "platform/speaker.h"

namespace zt {

// Returns the steady clock in microseconds.
int64_t tone_clock_us();

// Writes the tones into a mono 16-bit WAV file: the file starts with the
// first tone, and the silence between two tones is kept as it was, up to
// kMaxGapUs (a longer one is cut to that). The header is kept up to date,
// so the file is whole whenever the program ends.
class WavTones : public ToneSink {
 public:
  static constexpr int kRate = 22050;
  static constexpr int64_t kMaxGapUs = 5000000;

  WavTones() = default;
  // Creates the file; returns an empty string or the reason.
  std::string open(const std::string& path);
  void tone_on(int hz) override;
  void tone_off() override;

 private:
  void render_to(int64_t at_us);
  WavWriter m_writer;
  ToneSynth m_synth{kRate};
  bool m_started = false;
  int64_t m_last_us = 0;     // the last event, as the file's clock sees it
  int64_t m_skipped_us = 0;  // silence cut from long gaps so far
};

// Plays the tones on a sound device from a thread of its own, which sleeps
// while nothing sounds: a subclass opens the device, moves the samples and
// lets it rest.
class PlayedTones : public ToneSink {
 public:
  // After this long without a tone the device rests (is drained or closed).
  static constexpr int64_t kRestAfterUs = 1500000;

  ~PlayedTones() override;
  void tone_on(int hz) override;
  void tone_off() override;

 protected:
  PlayedTones() = default;
  // Starts the thread; call at the end of the subclass's set-up.
  void start_thread();
  // Stops the thread; call first in the subclass's destructor.
  void stop_thread();
  // On the thread: plays until the synth has been silent for kRestAfterUs
  // (rested(), or stop is asked for); returns false when the device failed.
  virtual bool play() = 0;
  // On the thread: lets the device rest after play().
  virtual void rest() = 0;
  bool stopping() const { return m_stop; }
  // Waits up to timeout_us for a tone event or a stop; returns at once when
  // one is pending.
  void wait_event(int64_t timeout_us);
  // On the thread, in play() after each block or wait: returns whether the
  // synth has been silent for kRestAfterUs.
  bool rested();

  ToneSynth m_synth{48000};

 private:
  void run();
  std::thread m_thread;
  std::mutex m_lock;
  std::condition_variable m_cv;
  bool m_stop = false;
  bool m_pending = false;
  int64_t m_silent_since = -1;  // while play() runs: when the synth fell silent
};

// The terminal front end's sound: an ALSA playback device ("default" when
// the name is empty), opened at start and drained while no tone sounds.
std::unique_ptr<PlayedTones> open_alsa_tones(const std::string& device, std::string* error);

}  // namespace zt
