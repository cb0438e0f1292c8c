/*
 * Turns the speaker's starts and stops into sound, either in a WAV file or on an ALSA device. Both
 * ways stamp an event with one monotonic clock and queue it in a ToneSynth, which makes the
 * samples. The file way works on the caller's thread: it renders up to the event's time, then
 * queues the event. The device way only queues and signals; a second thread wakes, plays blocks
 * until the synth has been silent for a while, rests the device and waits again.
 */
#include "platform/linux/tone_out.h"

#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "platform/linux/alsa_port.h"

namespace zt {

int64_t tone_clock_us() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// ---- WAV file ----

std::string WavTones::open(const std::string& path) {
  // Has to come before the first event: it removes the synth's 40 ms lead (882 samples at 22,050
  // Hz) and keeps one anchor for the whole file.
  m_synth.set_offline();
  return m_writer.open(path, kRate);
}

void WavTones::render_to(int64_t at_us) {
  if (!m_writer.is_open()) return;
  int64_t t = at_us - m_skipped_us;
  // A gap of 8 s moves the file's clock on by 5 s and adds 3 s to m_skipped_us, which is taken off
  // all later times.
  if (m_started && t - m_last_us > kMaxGapUs) {
    m_skipped_us += t - m_last_us - kMaxGapUs;
    t = m_last_us + kMaxGapUs;
  }
  m_started = true;
  m_last_us = t;
  // Before the first event this is -1, so nothing is rendered and the file begins with the tone.
  int64_t due = m_synth.sample_at(t);
  std::vector<float> buf(4096);
  while (due > m_synth.rendered()) {
    int n = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(buf.size()), due - m_synth.rendered()));
    m_synth.render(buf.data(), n);
    if (!m_writer.write(buf.data(), static_cast<size_t>(n)).empty()) {
      m_writer.close();  // a full disk: the file keeps what it has
      return;
    }
  }
}

void WavTones::tone_on(int hz) {
  const int64_t now = tone_clock_us();
  render_to(now);
  // Read m_skipped_us only after render_to(), which may have raised it.
  m_synth.start(hz, now - m_skipped_us);
  float none;
  m_synth.render(&none, 0);  // takes the event (and anchors the file's clock at the first)
}

void WavTones::tone_off() {
  const int64_t now = tone_clock_us();
  render_to(now);
  m_synth.stop(now - m_skipped_us);
  float none;
  m_synth.render(&none, 0);
  // The fade-out, so that the file ends in silence.
  std::vector<float> tail(static_cast<size_t>(ToneSynth::kFadeUs * kRate / 1000000 + 1));
  // The fade takes 88.2 samples; 88 + 1 are rendered so that the level reaches 0.
  if (m_writer.is_open()) {
    m_synth.render(tail.data(), static_cast<int>(tail.size()));
    m_writer.write(tail.data(), tail.size());
    // The tail is already in the file, so the next gap counts from its end.
    m_last_us += ToneSynth::kFadeUs + 1000000 / kRate;
  }
}

// ---- played on a device ----

PlayedTones::~PlayedTones() { stop_thread(); }

void PlayedTones::start_thread() { m_thread = std::thread([this] { run(); }); }

void PlayedTones::stop_thread() {
  {
    std::lock_guard<std::mutex> g(m_lock);
    m_stop = true;
  }
  // A second call finds no joinable thread and does nothing more.
  m_cv.notify_all();
  if (m_thread.joinable()) m_thread.join();
}

void PlayedTones::tone_on(int hz) {
  // Queued before m_pending is set, so the woken thread finds the event.
  m_synth.start(hz, tone_clock_us());
  {
    std::lock_guard<std::mutex> g(m_lock);
    m_pending = true;
  }
  m_cv.notify_all();
}

void PlayedTones::tone_off() {
  m_synth.stop(tone_clock_us());
  {
    std::lock_guard<std::mutex> g(m_lock);
    m_pending = true;
  }
  m_cv.notify_all();
}

void PlayedTones::wait_event(int64_t timeout_us) {
  std::unique_lock<std::mutex> g(m_lock);
  m_cv.wait_for(g, std::chrono::microseconds(timeout_us), [this] { return m_pending || m_stop; });
  m_pending = false;
}

bool PlayedTones::rested() {
  if (!m_synth.silent()) {
    m_silent_since = -1;
    return false;
  }
  const int64_t now = tone_clock_us();
  // The first silent call starts the count; a sounding tone resets it to -1.
  if (m_silent_since < 0) m_silent_since = now;
  return now - m_silent_since > kRestAfterUs;
}

void PlayedTones::run() {
  for (;;) {
    {
      std::unique_lock<std::mutex> g(m_lock);
      m_cv.wait(g, [this] { return m_pending || m_stop; });
      // Cleared before play(), so an event that comes during play() or rest() sets it again and
      // brings another round.
      m_pending = false;
      if (m_stop) return;
    }
    m_silent_since = -1;
    const bool ok = play();
    rest();
    if (!ok) {
      // A device that failed: the tones go unheard; a later one tries again.
      float sink[1024];
      while (!m_synth.silent()) m_synth.render(sink, 1024);
    }
  }
}

namespace {

class AlsaTones : public PlayedTones {
 public:
  explicit AlsaTones(const std::string& device) : m_port(device.empty() ? "default" : device, false) {}
  ~AlsaTones() override {
    // The thread calls this class's play() and rest() and uses m_port, so it must end before they
    // are destroyed.
    stop_thread();
    if (m_stop_fd >= 0) ::close(m_stop_fd);
  }

  std::string open() {
    std::string e = m_port.open();
    if (!e.empty()) return e;
    // Set while no thread renders yet, as set_rate() requires.
    m_synth.set_rate(m_port.rate());
    m_stop_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    start_thread();
    return "";
  }

 protected:
  bool play() override {
    std::vector<float> buf(m_port.period());
    while (!stopping()) {
      m_synth.render(buf.data(), static_cast<int>(buf.size()));
      std::string error;
      if (m_port.transfer(buf.data(), buf.size(), m_stop_fd, &error) < 0) {
        m_port.close();
        // A reopened port counts as success, so run() keeps the queued events; otherwise it
        // discards them.
        return m_port.open().empty();
      }
      if (rested()) break;
    }
    return true;
  }
  void rest() override { m_port.drain(m_stop_fd); }

 private:
  AlsaPort m_port;
  int m_stop_fd = -1;
};

}  // namespace

std::unique_ptr<PlayedTones> open_alsa_tones(const std::string& device, std::string* error) {
  auto t = std::make_unique<AlsaTones>(device);
  std::string e = t->open();
  if (!e.empty()) {
    if (error) *error = e;
    return nullptr;
  }
  return t;
}

}  // namespace zt
