/*
 * Two threads take turns under one mutex and condition variable: run_for() sets a time limit and
 * hands over the turn, and idle() moves the clock from event to event until the next lies past
 * that limit, then hands it back. The program thread must call begin() before its first idle() and
 * finished() at its end, or run_for() waits forever.
 */
#include "platform/sim/sim_machine.h"

#include <algorithm>

namespace zt {

int64_t SimMachine::now_us() const {
  std::lock_guard<std::mutex> g(m_lock);
  return m_now;
}

void SimMachine::wake_at(int64_t local_us) {
  std::lock_guard<std::mutex> g(m_lock);
  // Only the earliest pending deadline is kept; a time already reached is dropped.
  if (local_us > m_now) m_deadline = std::min(m_deadline, local_us);
}

void SimMachine::at(int64_t local_us, std::function<void()> action) {
  std::lock_guard<std::mutex> g(m_lock);
  m_actions.emplace(std::make_pair(local_us, m_seq++), std::move(action));
}

void SimMachine::fire_due() {
  while (!m_actions.empty() && m_actions.begin()->first.first <= m_now) {
    // Taken out of the map before unlocking, since the action may itself call at(), which locks
    // the mutex and changes the map.
    auto action = std::move(m_actions.begin()->second);
    m_actions.erase(m_actions.begin());
    m_lock.unlock();
    action();
    m_lock.lock();
  }
}

void SimMachine::idle() {
  take_quit();
  std::unique_lock<std::mutex> g(m_lock);
  if (m_stop) throw SimulationStopped{};
  fire_due();
  if (take_progress()) return;
  ++m_blocks;
  // The next thing that can happen: the next tick, a deadline, an action.
  int64_t next = tick_start_us(m_now, ticks_since_midnight(m_now) + 1);
  if (next <= m_now) next = m_now + 1;
  // A deadline already reached would hold the minimum below at or before now, and time would stand
  // still.
  if (m_deadline <= m_now) m_deadline = INT64_MAX;
  next = std::min(next, m_deadline);
  if (!m_actions.empty()) next = std::min(next, m_actions.begin()->first.first);
  while (next > m_limit) {
    // Park: the test's turn.
    m_program_turn = false;
    m_cv.notify_all();
    m_cv.wait(g, [&] { return m_program_turn || m_stop; });
    if (m_stop) throw SimulationStopped{};
    // An action scheduled while parked may come before the event waited for; one already overdue
    // counts as now.
    if (!m_actions.empty()) next = std::min(next, std::max(m_now, m_actions.begin()->first.first));
    if (take_progress()) { fire_due(); return; }
  }
  m_now = std::max(m_now, next);
  if (m_deadline <= m_now) m_deadline = INT64_MAX;
  fire_due();
}

void SimMachine::run_for(int64_t us) {
  std::unique_lock<std::mutex> g(m_lock);
  if (m_finished) return;
  m_limit = m_now + us;
  m_program_turn = true;
  m_cv.notify_all();
  m_cv.wait(g, [&] { return !m_program_turn || m_finished; });
}

void SimMachine::stop() {
  std::lock_guard<std::mutex> g(m_lock);
  m_stop = true;
  m_cv.notify_all();
}

void SimMachine::begin() {
  std::unique_lock<std::mutex> g(m_lock);
  m_cv.wait(g, [&] { return m_program_turn || m_stop; });
  if (m_stop) throw SimulationStopped{};
}

void SimMachine::finished() {
  std::lock_guard<std::mutex> g(m_lock);
  m_finished = true;
  m_program_turn = false;
  m_cv.notify_all();
}

bool SimMachine::is_finished() const {
  std::lock_guard<std::mutex> g(m_lock);
  return m_finished;
}

}  // namespace zt
