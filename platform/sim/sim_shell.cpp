// The recording command processor of the tests.
#include "platform/sim/sim_shell.h"

namespace zt {

int SimShell::run() {
  ++m_runs;
  if (m_hook) m_hook();
  return m_status;
}

}  // namespace zt
