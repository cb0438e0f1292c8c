#pragma once
// Children the program starts (the shell, a printer's spooler command) begin
// with every signal at its default action and none blocked, whatever the
// program itself has set.
#include <signal.h>
#include <spawn.h>

namespace zt {

// Initialises the attributes so; returns the flags to pass on (callers add
// their own before posix_spawnattr_setflags).
inline short spawn_with_default_signals(posix_spawnattr_t* attr) {
  posix_spawnattr_init(attr);
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(attr, &all);
  posix_spawnattr_setsigmask(attr, &none);
  return POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
}

}  // namespace zt
