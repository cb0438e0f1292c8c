#pragma once
// The last step of a handler that cleaned up after a terminating signal:
// the signal again with its default action, so the process ends as it
// would have without the handler. Async-signal-safe.
#include <signal.h>

namespace zt {

inline void raise_with_default_action(int sig) {
  signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
}

}  // namespace zt
