// Start-up: the files it creates and reads, the banner and the terminal
// screen, the buffers' failure messages, the display kinds and the way out.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/harness.h"

namespace zt {
namespace {

TEST(Startup, DrawsTheTerminalScreen) {
  Harness h;
  EXPECT_EQ(h.row(1), "═ DATE: 12/20/26 ════ ZEPHTRON PROGRAM VER 1.2A ══ BY QXQX ════ TIME: 10:00:02 ═");
}

}  // namespace
}  // namespace zt
