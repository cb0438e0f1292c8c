#pragma once
// The sound-card terminal unit on Linux, as the far end of a UART: the
// unit (platform/sound_unit.h) with a capture and a playback port (a sound
// card, or sound files) and a thread for each.
//
// The capture thread hands every period received to the unit. The
// playback thread renders what is sent; on a sound card it runs only while
// something is sent, and lets the push-to-talk go once the device has
// played the last stop bit; a file's output runs always. A device that is
// lost or stops delivering is closed and opened again about once a
// second; problem() says so meanwhile (row 17), reception resumes when it
// is back, and while the output is lost the transmitter stays unkeyed and
// codes still take their time, into nothing, so the program never waits
// for a line that is gone.
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/linux/sound_port.h"
#include "platform/sound_unit.h"

namespace zt {

class SoundLine : public SoundUnit {
 public:
  // `label` names the line in messages (e.g. "audio:plughw:1,0").
  SoundLine(std::string label, Uart8250& uart, Machine& machine, modem::ModemSettings settings,
            std::unique_ptr<PushToTalk> ptt, std::unique_ptr<SoundPort> capture,
            std::unique_ptr<SoundPort> playback);
  ~SoundLine() override;

  // Opens both directions and starts the threads. Returns an empty string,
  // or the reason in one line.
  std::string open();
  // Unkeys, ends the threads and closes the devices.
  void close();

 private:
  void capture_loop();
  void playback_loop();
  // Waits about a second, or until the line closes; returns false then.
  bool pause_before_retry();
  void update_problem();

  std::string m_label;
  std::unique_ptr<SoundPort> m_capture;
  std::unique_ptr<SoundPort> m_playback;
  int m_stop_fd = -1;  // an eventfd, written by close()
  std::atomic<bool> m_stop{false};
  bool m_open = false;

  std::mutex m_lock;  // the problems, and the playback thread's wait
  std::condition_variable m_wanted;
  bool m_wanted_flag = false;
  std::string m_capture_problem, m_playback_problem;

  std::thread m_capture_thread, m_playback_thread;
};

}  // namespace zt
