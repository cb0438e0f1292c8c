#pragma once
// One direction of a sound device as the sound-card terminal unit's driver
// (sound_line.h) uses it: the received audio of a sound card or a file, or
// the output to a sound card or a file, as mono float samples at the
// device's own rate. Every wait in a transfer also ends when the stop
// descriptor becomes readable.
#include <cstddef>
#include <string>

namespace zt {

class SoundPort {
 public:
  // A capture that delivers nothing for this long has stopped delivering.
  static constexpr int kStallMs = 2000;

  virtual ~SoundPort() = default;
  // Opens (or opens again) the device. Returns an empty string, or the
  // reason in one line.
  virtual std::string open() = 0;
  virtual void close() = 0;
  // The sample rate and the samples a transfer moves, once open.
  virtual int rate() const = 0;
  virtual size_t period() const = 0;
  // Capture: reads up to n samples as they come. Playback: writes n
  // samples, waiting for room. Returns the samples moved; 0 when the stop
  // descriptor woke it, or when a capture got nothing for kStallMs; -1 when
  // the device is lost (*error then says why).
  virtual long transfer(float* samples, size_t n, int stop_fd, std::string* error) = 0;
  // Playback: returns once everything written has been heard, and stops
  // the output until the next transfer.
  virtual void drain(int stop_fd) { (void)stop_fd; }
  // Playback: whether the output runs on while nothing is sent (a file,
  // which keeps the silence between transmissions).
  virtual bool continuous() const { return false; }
  // Capture: whether this is a recording, played from its start once the
  // program listens to the line (it has connected the UART's interrupt),
  // rather than live sound.
  virtual bool recording() const { return false; }
  // Returns what is to be said about a device that goes on working (a file
  // cut short, a file that could not be written further); empty mostly.
  virtual std::string notice() const { return {}; }
};

}  // namespace zt
