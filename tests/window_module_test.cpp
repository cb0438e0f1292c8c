// The window front end is a module the program loads only for the window:
// the program itself needs neither SDL nor Xlib to start (what the dynamic
// loader binds at start, as ldd lists it), and a program without its
// module beside it or in its installation's library folder says so with
// --window and exits with status 2, before any screen is taken. Nor does
// the window open where nobody sees it: without a desktop (no DISPLAY, no
// WAYLAND_DISPLAY) SDL falls back to its offscreen driver, and the program
// ran on blind; it says so and exits with status 2.
#include <gtest/gtest.h>

#include <string>

#include "tests/run_command.h"
#include "tests/temp_dir.h"

namespace zt {
namespace {

TEST(WindowModule, TheProgramStartsWithoutSdlOrXlib) {
  CommandRun libs = run_command(std::string("ldd ") + ZEPHTRON_BINARY);
  ASSERT_EQ(libs.status, 0) << libs.err;
  ASSERT_NE(libs.out.find("libc.so"), std::string::npos) << libs.out;
  EXPECT_EQ(libs.out.find("libSDL2"), std::string::npos) << libs.out;
  EXPECT_EQ(libs.out.find("libX11"), std::string::npos) << libs.out;
  // The module has them.
  CommandRun module = run_command(std::string("ldd ") + ZEPHTRON_BUILD_DIR + "/zephtron-window.so");
  EXPECT_NE(module.out.find("libSDL2"), std::string::npos) << module.out;
}

TEST(WindowModule, AProgramWithoutItsModuleSaysSoForTheWindow) {
  TempDir dir;
  const std::string copy = dir.path + "/zephtron";
  ASSERT_EQ(run_command("cp " + std::string(ZEPHTRON_BINARY) + " " + copy).status, 0);
  CommandRun window = run_command(copy + " --config /dev/null --window --com2 '' --dir " + dir.path);
  EXPECT_EQ(window.status, 2);
  EXPECT_NE(window.err.find("zephtron: the window front end is not installed (no " + dir.path + "/zephtron-window.so"),
            std::string::npos)
      << window.err;
  // The terminal front end does without it (here: no terminal, said as ever).
  CommandRun terminal = run_command(copy + " --config /dev/null --com2 '' --dir " + dir.path);
  EXPECT_EQ(terminal.status, 2);
  EXPECT_NE(terminal.err.find("is not a terminal"), std::string::npos) << terminal.err;
}

TEST(WindowModule, WithoutADesktopTheWindowSaysSo) {
  TempDir dir;
  CommandRun window = run_command("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 20 " +
                                  std::string(ZEPHTRON_BINARY) + " --config /dev/null --window --speaker off --com2 '' --dir " +
                                  dir.path);
  EXPECT_EQ(window.status, 2);
  EXPECT_NE(window.err.find("zephtron: cannot open the window: no desktop to show it on"), std::string::npos)
      << window.err;
}

}  // namespace
}  // namespace zt
