#pragma once
// A rig keyed by its own command through Hamlib, as the push-to-talk of a
// sound-card terminal unit: a rig model number and its control device, or
// Hamlib's rig daemon (rigctld) on this machine.
//
// The rig is opened and unkeyed by open(), before the program takes the
// screen. Rig commands can take a while (a slow control line, a rig that
// does not answer), so a helper thread carries them out: set() only says
// what is wanted, and the thread keys or unkeys, trying again about once
// a second while the rig fails (opening it again each time: a daemon
// started again, a control line plugged in again), which problem() says
// meanwhile. The destructor unkeys before the rig is closed; a
// terminating signal or exit() asks the thread to unkey and waits a
// moment for it (serial_release's unkey slots).
#include <hamlib/rig.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "config/modem_options.h"
#include "platform/push_to_talk.h"

namespace zt {

class HamlibPtt : public PushToTalk {
 public:
  // `config` is of kind kHamlib or kRigctld.
  explicit HamlibPtt(const PushToTalkConfig& config);
  ~HamlibPtt() override;
  HamlibPtt(const HamlibPtt&) = delete;
  HamlibPtt& operator=(const HamlibPtt&) = delete;

  // Opens the rig, unkeys it and starts the helper thread. Returns an
  // empty string, or the reason in one line.
  std::string open();
  void set(bool keyed) override;
  std::string problem() const override;
  // Returns the rig as the messages name it, e.g. "push-to-talk hamlib:3073
  // on /dev/ttyUSB0" or "push-to-talk rigctld on port 4532".
  const std::string& label() const { return m_label; }

 private:
  void run();
  void wake();
  static void unkey_at_exit(void* self);
  std::string explain(int code, bool full) const;

  PushToTalkConfig m_config;
  std::string m_label;
  RIG* m_rig = nullptr;
  bool m_rig_open = false;  // the helper's once it runs; closed after a failure

  mutable std::mutex m_lock;
  bool m_want = false;
  bool m_stop = false;
  std::string m_problem;
  std::atomic<bool> m_last_call{false};  // a signal or exit(): unkey, and key no more
  int m_wake_fd = -1;                    // eventfd the helper waits on
  int m_done_pipe[2] = {-1, -1};         // the helper's word that it unkeyed
  int m_unkey_slot = -1;
  std::thread m_thread;
};

}  // namespace zt
