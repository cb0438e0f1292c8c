#pragma once
// One direction of an ALSA sound device (a name such as "default",
// "plughw:1,0" or "hw:CARD=Device,DEV=0"; PipeWire and PulseAudio are
// reached through "default") as a port of the sound-card terminal unit.
//
// The device's own format is taken as it comes: 32-bit float, 32 or 16-bit
// integer samples, mono or stereo (stereo input is averaged, mono output
// goes to every channel), at its rate nearest 48,000 Hz, in periods of
// about 10 ms. Overruns and underruns are recovered in place; a device
// that is gone (unplugged, its server ended) reports itself lost. A device
// that moves samples faster than real time (the null and file plugins) is
// held to real time, so that nothing spins. ALSA's own messages are kept
// off the screen; its last one goes into the reason an open failed.
#include <alsa/asoundlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/linux/sound_port.h"

namespace zt {

class AlsaPort : public SoundPort {
 public:
  AlsaPort(std::string device, bool capture) : m_device(std::move(device)), m_capture(capture) {}
  ~AlsaPort() override { close(); }
  AlsaPort(const AlsaPort&) = delete;
  AlsaPort& operator=(const AlsaPort&) = delete;

  std::string open() override;
  void close() override;
  int rate() const override { return static_cast<int>(m_rate); }
  size_t period() const override { return m_period; }
  long transfer(float* samples, size_t n, int stop_fd, std::string* error) override;
  void drain(int stop_fd) override;

 private:
  enum class Wait { kReady, kTimeout, kStop };
  // Waits until the device can move samples (or says it is gone).
  Wait wait_ready(int stop_fd, int timeout_ms);
  // Recovers from an error code; returns false when the device is lost.
  bool recover(long err, std::string* error);
  void hold_to_real_time(int stop_fd);

  std::string m_device;
  bool m_capture;
  snd_pcm_t* m_pcm = nullptr;
  snd_pcm_format_t m_format = SND_PCM_FORMAT_FLOAT;
  unsigned m_channels = 1;
  unsigned m_rate = 48000;
  size_t m_period = 480;
  size_t m_buffer = 1920;
  std::vector<unsigned char> m_raw;
  // For holding an unpaced device to real time.
  int64_t m_clock_start_ns = 0;
  int64_t m_frames_moved = 0;
};

}  // namespace zt
