#pragma once
// The wav: target's two directions: the received sound read from a file
// and what is sent written to one, each at the file's rate and in real
// time, a period every 10 ms, as a sound card would move them. After the
// end of the received file, reception goes on in silence (a file cut
// short says so). The written file has silence while nothing is sent;
// without a file, or after a write failed (a full disk), the output only
// keeps the time.
#include <time.h>

#include <cstdint>
#include <string>

#include "platform/linux/sound_port.h"
#include "platform/linux/wav_file.h"

namespace zt {

// Real time in periods: the end of period k is start + k periods, from the
// first wait on.
class PeriodClock {
 public:
  void set(int rate, size_t period);
  // Waits until the current period has passed. Returns false when the
  // stop descriptor woke it.
  bool wait(int stop_fd);

 private:
  bool m_started = false;
  timespec m_start{};
  double m_period_ns = 0;
  int64_t m_count = 0;
};

class WavInPort : public SoundPort {
 public:
  explicit WavInPort(std::string path) : m_path(std::move(path)) {}
  std::string open() override;
  void close() override { m_reader.close(); }
  int rate() const override { return m_reader.sample_rate(); }
  size_t period() const override { return m_period; }
  long transfer(float* samples, size_t n, int stop_fd, std::string* error) override;
  bool recording() const override { return true; }
  // A file cut short says so once its end was read.
  std::string notice() const override { return m_notice; }

 private:
  std::string m_path;
  WavReader m_reader;
  size_t m_period = 0;
  PeriodClock m_clock;
  bool m_ended = false;
  std::string m_notice;
};

class WavOutPort : public SoundPort {
 public:
  // An empty path keeps no file. `rate` is that of the received file.
  WavOutPort(std::string path, int rate) : m_path(std::move(path)), m_rate(rate) {}
  std::string open() override;
  void close() override { m_writer.close(); }
  int rate() const override { return m_rate; }
  size_t period() const override { return m_period; }
  long transfer(float* samples, size_t n, int stop_fd, std::string* error) override;
  bool continuous() const override { return true; }
  // A file that could not be written further says why.
  std::string notice() const override { return m_notice; }

 private:
  std::string m_path;
  int m_rate;
  std::string m_notice;
  size_t m_period = 0;
  WavWriter m_writer;
  PeriodClock m_clock;
};

}  // namespace zt
