/*
 * Moves mono float samples to or from one non-blocking ALSA stream, converting to the format and
 * channel count the device accepted. open() negotiates those settings, and transfer() relies on
 * them while it loops over pacing, reading or writing, and waiting or recovering when no frames
 * move. The waits also watch a caller's stop descriptor, so another thread can cut them short. The
 * clock start and frame count belong together: open() and drain() reset both, and
 * hold_to_real_time() compares them. ALSA's message handler serves the whole process, so its last
 * text has its own mutex.
 */
#include "platform/linux/alsa_port.h"

#include <poll.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>

namespace zt {

namespace {

std::mutex g_message_lock;
std::string g_last_message;  // ALSA's last message, for the reason of a failure

void keep_message(const char*, int, const char*, int, const char* fmt, ...) {
  char text[256];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  std::lock_guard g(g_message_lock);
  g_last_message = text;
}

void quiet_alsa() {
  static std::once_flag once;
  std::call_once(once, [] { snd_lib_error_set_handler(keep_message); });
}

// Takes the message and leaves it empty, so an old text cannot be given as the reason for a later
// failure.
std::string last_message() {
  std::lock_guard g(g_message_lock);
  return std::exchange(g_last_message, std::string());
}

int64_t monotonic_ns() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// For these codes recover() gives up without trying snd_pcm_recover.
bool lost(long err) { return err == -ENODEV || err == -EBADFD || err == -ENOTTY || err == -EIO || err == -ENXIO; }

// In order of preference: open() takes the first one the device accepts.
constexpr snd_pcm_format_t kFormats[] = {SND_PCM_FORMAT_FLOAT, SND_PCM_FORMAT_S32, SND_PCM_FORMAT_S16};

}  // namespace

std::string AlsaPort::open() {
  if (m_pcm) return "";
  quiet_alsa();
  // Discards whatever an earlier call left behind.
  last_message();
  const char* what = m_capture ? "capture" : "playback";
  int r = snd_pcm_open(&m_pcm, m_device.c_str(), m_capture ? SND_PCM_STREAM_CAPTURE : SND_PCM_STREAM_PLAYBACK,
                       SND_PCM_NONBLOCK);
  if (r < 0) {
    m_pcm = nullptr;
    std::string detail = last_message();
    return std::string("cannot open the sound device for ") + what + " (" + snd_strerror(r) +
           (detail.empty() ? "" : ": " + detail) + ")";
  }
  // Closes the half-configured handle as well, so m_pcm is null again and a later open() starts
  // afresh.
  auto fail = [&](const char* step, int err) {
    std::string text = std::string("the sound device refuses ") + step + " for " + what + " (" + snd_strerror(err) + ")";
    close();
    return text;
  };
  snd_pcm_hw_params_t* hw;
  snd_pcm_hw_params_alloca(&hw);
  if ((r = snd_pcm_hw_params_any(m_pcm, hw)) < 0) return fail("its settings", r);
  if ((r = snd_pcm_hw_params_set_access(m_pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED)) < 0)
    return fail("interleaved access", r);
  // Stands as the error if no format in the list fits.
  r = -EINVAL;
  for (snd_pcm_format_t f : kFormats) {
    if (snd_pcm_hw_params_test_format(m_pcm, hw, f) == 0) {
      m_format = f;
      r = snd_pcm_hw_params_set_format(m_pcm, hw, f);
      break;
    }
  }
  if (r < 0) return fail("float, 32 and 16-bit samples", r);
  // One channel is a wish; the device may settle on more, and transfer() works with the count it
  // gives.
  unsigned channels = 1;
  if ((r = snd_pcm_hw_params_set_channels_near(m_pcm, hw, &channels)) < 0) return fail("mono and stereo", r);
  m_channels = channels;
  unsigned rate = 48000;
  if ((r = snd_pcm_hw_params_set_rate_near(m_pcm, hw, &rate, nullptr)) < 0) return fail("its rates", r);
  m_rate = rate;
  // At 48,000 Hz this asks for periods of 480 frames (10 ms) and a buffer of 1920 for playback or
  // 3840 for capture. The device may round them, so the real sizes are read back below.
  snd_pcm_uframes_t period = rate / 100, buffer = period * (m_capture ? 8 : 4);
  snd_pcm_hw_params_set_period_size_near(m_pcm, hw, &period, nullptr);
  snd_pcm_hw_params_set_buffer_size_near(m_pcm, hw, &buffer);
  if ((r = snd_pcm_hw_params(m_pcm, hw)) < 0) return fail("the settings asked", r);
  snd_pcm_hw_params_get_period_size(hw, &period, nullptr);
  snd_pcm_hw_params_get_buffer_size(hw, &buffer);
  m_period = period;
  m_buffer = buffer;
  snd_pcm_sw_params_t* sw;
  snd_pcm_sw_params_alloca(&sw);
  snd_pcm_sw_params_current(m_pcm, sw);
  snd_pcm_sw_params_set_avail_min(m_pcm, sw, period);
  // Output starts once two periods wait: the first tone starts soon.
  snd_pcm_sw_params_set_start_threshold(m_pcm, sw, m_capture ? 1 : 2 * period);
  if ((r = snd_pcm_sw_params(m_pcm, sw)) < 0) return fail("its start settings", r);
  if ((r = snd_pcm_prepare(m_pcm)) < 0) return fail("to start", r);
  if (m_capture && (r = snd_pcm_start(m_pcm)) < 0) return fail("to start", r);
  m_clock_start_ns = monotonic_ns();
  m_frames_moved = 0;
  return "";
}

// Frames not yet played are discarded; call drain() first to hear them. The null handle makes a
// repeated close, such as the destructor's, do nothing.
void AlsaPort::close() {
  if (!m_pcm) return;
  snd_pcm_drop(m_pcm);
  snd_pcm_close(m_pcm);
  m_pcm = nullptr;
}

AlsaPort::Wait AlsaPort::wait_ready(int stop_fd, int timeout_ms) {
  int count = snd_pcm_poll_descriptors_count(m_pcm);
  // One slot more than ALSA needs; the last holds stop_fd, which is checked first and so wins over
  // a ready device.
  std::vector<pollfd> fds(static_cast<size_t>(std::max(count, 0)) + 1);
  if (count > 0) snd_pcm_poll_descriptors(m_pcm, fds.data(), static_cast<unsigned>(count));
  fds.back() = {stop_fd, POLLIN, 0};
  int r = poll(fds.data(), fds.size(), timeout_ms);
  if (r > 0 && fds.back().revents) return Wait::kStop;
  return r > 0 ? Wait::kReady : Wait::kTimeout;
}

bool AlsaPort::recover(long err, std::string* error) {
  if (err == -EAGAIN) return true;
  if (!lost(err) && snd_pcm_recover(m_pcm, static_cast<int>(err), 1) == 0) {
    // Recovery leaves the stream prepared but not running. Capture must be started again here,
    // while playback starts once enough frames are written.
    if (m_capture) snd_pcm_start(m_pcm);
    return true;
  }
  *error = std::string("the sound device is gone (") + snd_strerror(static_cast<int>(err)) + ")";
  return false;
}

void AlsaPort::hold_to_real_time(int stop_fd) {
  // Ahead of the clock by more than the buffer: only an unpaced device.
  int64_t due_ns = m_clock_start_ns + m_frames_moved * 1000000000 / m_rate;
  // At 48,000 Hz with a 1920-frame buffer (40 ms), 4800 frames moved within 10 ms are due at 100
  // ms, so they are 90 ms ahead and the wait is 50 ms.
  int64_t ahead_ns = due_ns - monotonic_ns();
  int64_t buffer_ns = static_cast<int64_t>(m_buffer) * 1000000000 / m_rate;
  if (ahead_ns <= buffer_ns) return;
  pollfd p{stop_fd, POLLIN, 0};
  poll(&p, 1, static_cast<int>((ahead_ns - buffer_ns) / 1000000));
}

// Playback loops until all n frames are written, but capture returns with the first frames that
// arrive. A stop returns the frames done so far, possibly 0, and -1 means failure with *error set.
long AlsaPort::transfer(float* samples, size_t n, int stop_fd, std::string* error) {
  if (!m_pcm) {
    *error = "the sound device is not open";
    return -1;
  }
  // Bytes in one frame across all channels: 16-bit stereo gives 2 x 2 = 4.
  const size_t bytes = static_cast<size_t>(snd_pcm_format_physical_width(m_format) / 8) * m_channels;
  m_raw.resize(n * bytes);
  size_t done = 0;
  int waited_ms = 0;
  while (done < n) {
    hold_to_real_time(stop_fd);
    snd_pcm_sframes_t r;
    if (m_capture) {
      r = snd_pcm_readi(m_pcm, m_raw.data(), n - done);
    } else {
      // Mono to every channel, in the device's format.
      for (size_t i = done; i < n; ++i) {
        for (unsigned c = 0; c < m_channels; ++c) {
          // The raw buffer is filled again from its start after a partial write, so the offset
          // counts from done.
          unsigned char* at = m_raw.data() + ((i - done) * m_channels + c) * (bytes / m_channels);
          // Without the clamp, a sample beyond full scale would overflow the integer conversions
          // below.
          float v = std::clamp(samples[i], -1.0f, 1.0f);
          if (m_format == SND_PCM_FORMAT_FLOAT) {
            std::memcpy(at, &v, 4);
          } else if (m_format == SND_PCM_FORMAT_S32) {
            // The largest float below 2^31; 2^31 itself would not fit in an int32_t at v = 1.
            int32_t s = static_cast<int32_t>(v * 2147483520.0f);
            std::memcpy(at, &s, 4);
          } else {
            int16_t s = static_cast<int16_t>(v * 32767.0f);
            std::memcpy(at, &s, 2);
          }
        }
      }
      r = snd_pcm_writei(m_pcm, m_raw.data(), n - done);
    }
    if (r == -EAGAIN || r == 0) {
      Wait w = wait_ready(stop_fd, 100);
      if (w == Wait::kStop) return static_cast<long>(done);
      // Only whole timeouts add up, and any frames moved set the count back to 0, so this measures
      // unbroken silence from the device.
      if (w == Wait::kTimeout && (waited_ms += 100) >= kStallMs) {
        if (m_capture) return 0;  // stopped delivering
        *error = "the sound device stopped taking sound";
        return -1;
      }
      continue;
    }
    if (r < 0) {
      if (!recover(r, error)) return -1;
      // Nothing was moved, so the same frames are tried again.
      continue;
    }
    waited_ms = 0;
    if (m_capture) {
      // The device's format to mono float.
      for (snd_pcm_sframes_t i = 0; i < r; ++i) {
        float sum = 0;
        for (unsigned c = 0; c < m_channels; ++c) {
          const unsigned char* at = m_raw.data() + (static_cast<size_t>(i) * m_channels + c) * (bytes / m_channels);
          if (m_format == SND_PCM_FORMAT_FLOAT) {
            float v;
            std::memcpy(&v, at, 4);
            sum += v;
          } else if (m_format == SND_PCM_FORMAT_S32) {
            int32_t s;
            std::memcpy(&s, at, 4);
            sum += static_cast<float>(s) / 2147483648.0f;
          } else {
            int16_t s;
            std::memcpy(&s, at, 2);
            sum += static_cast<float>(s) / 32768.0f;
          }
        }
        samples[done + static_cast<size_t>(i)] = sum / static_cast<float>(m_channels);
      }
      m_frames_moved += r;
      return static_cast<long>(done + static_cast<size_t>(r));  // what came, at once
    }
    done += static_cast<size_t>(r);
    m_frames_moved += r;
  }
  return static_cast<long>(done);
}

void AlsaPort::drain(int stop_fd) {
  if (!m_pcm) return;
  // Until everything written was played (or the device gave up on it).
  for (int i = 0; i < 200; ++i) {
    snd_pcm_sframes_t delay = 0;
    snd_pcm_state_t state = snd_pcm_state(m_pcm);
    if (state != SND_PCM_STATE_RUNNING && state != SND_PCM_STATE_PREPARED) break;
    if (snd_pcm_delay(m_pcm, &delay) < 0 || delay <= 0) break;
    if (state == SND_PCM_STATE_PREPARED) snd_pcm_start(m_pcm);  // less than the start threshold waits
    pollfd p{stop_fd, POLLIN, 0};
    // Sleeps for about the time still queued: 960 frames at 48,000 Hz is 20 ms. The minimum of 1
    // ms keeps the loop from spinning.
    if (poll(&p, 1, static_cast<int>(std::max<int64_t>(1, delay * 1000 / m_rate))) > 0) break;
  }
  snd_pcm_drop(m_pcm);
  // Makes the stream ready for the next write. The clock restarts too, or idle time would let an
  // unpaced device run ahead later.
  snd_pcm_prepare(m_pcm);
  m_clock_start_ns = monotonic_ns();
  m_frames_moved = 0;
}

}  // namespace zt
