#pragma once
// The simulated machine: a virtual clock that moves only while the program
// waits, in lockstep with a controlling thread (the test). The program runs
// in its own thread; when it has nothing to do before the time the test
// allows, it parks and hands control back, so a test sees a quiet program
// at a known virtual time, and a 90-tick wait costs no real time.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

#include "platform/machine.h"

namespace zt {

// Thrown inside the program thread when the test ends the simulation.
struct SimulationStopped {};

class SimMachine : public Machine {
 public:
  explicit SimMachine(int64_t start_local_us) : m_now(start_local_us) {}

  int64_t now_us() const override;
  void idle() override;
  void wake() override {}
  void wake_at(int64_t local_us) override;

  // Test side. Lets virtual time run up to now + us and returns when the
  // program has parked there (or ended).
  void run_for(int64_t us);
  // Schedules an action on the program thread at a virtual time (actions at
  // equal times run in the order given).
  void at(int64_t local_us, std::function<void()> action);
  // Stops the program thread at its next wait (it throws SimulationStopped).
  void stop();

  // Program-thread side: the thread starts parked; call begin() first, and
  // finished() when the program has ended.
  void begin();
  void finished();
  bool is_finished() const;
  // Number of times the program blocked (waited for time to pass).
  uint64_t blocks() const { return m_blocks; }

 private:
  void fire_due();  // runs due actions; called with m_lock held, unlocks around actions

  mutable std::mutex m_lock;
  std::condition_variable m_cv;
  int64_t m_now;
  int64_t m_limit = 0;
  int64_t m_deadline = INT64_MAX;
  bool m_program_turn = false;
  bool m_stop = false;
  bool m_finished = false;
  uint64_t m_seq = 0;
  uint64_t m_blocks = 0;
  std::multimap<std::pair<int64_t, uint64_t>, std::function<void()>> m_actions;
};

}  // namespace zt
