#pragma once
// The command processor in tests: counts each run and calls an optional
// hook meanwhile (the harness lets virtual time pass there).
#include <functional>

#include "platform/shell.h"

namespace zt {

class SimShell : public CommandProcessor {
 public:
  explicit SimShell(std::function<void()> hook = {}, int status = 0)
      : m_hook(std::move(hook)), m_status(status) {}

  // Returns the status given to the constructor (or set_status()).
  int run() override;

  void set_hook(std::function<void()> hook) { m_hook = std::move(hook); }
  void set_status(int status) { m_status = status; }
  // Returns how many times run() was called.
  int runs() const { return m_runs; }

 private:
  std::function<void()> m_hook;
  int m_status;
  int m_runs = 0;
};

}  // namespace zt
