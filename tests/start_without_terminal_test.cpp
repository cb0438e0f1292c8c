// The program started without a terminal on standard input or output (a
// pipe, /dev/null, a file, a service with no tty) stops at once with one
// line on standard error and exit status 2, before it takes a port or
// writes anything else. (With the terminal the same command line stops at
// the port: EndToEndStart.AnUnopenableComPortEndsWithStatus2.)
#include <gtest/gtest.h>

#include <string>

#include "tests/pty_run.h"
#include "tests/temp_dir.h"

namespace zt {
namespace {

TEST(StartWithoutTerminal, StopsWithOneLineAndStatus2BeforeTheComPortIsOpened) {
  TempDir dir;
  const std::string out = dir.path + "/out";
  // The COM port's device is missing: a program that went on to open it
  // would say so instead.
  const std::vector<std::string> argv = {ZEPHTRON_BINARY, "--config", "/dev/null", "--dir",  dir.path,
                                         "--call",        "N0CALL",   "--com2",    "/dev/zephtron-no-such-tty"};
  const std::string kWhy =
      " is not a terminal: the program draws its screen and reads its keys in a terminal of at least 80 x 25 (to run "
      "it without one, start it in a detached tmux session)\n";
  struct Case {
    const char* in;
    bool out_to_file;
    std::string err;
  } cases[] = {
      {"/dev/null", false, "zephtron: standard input" + kWhy},
      {"", true, "zephtron: standard output" + kWhy},
      {"/dev/null", true, "zephtron: standard input" + kWhy},
  };
  for (const auto& c : cases) {
    PtyRun r = run_on_pty(argv, c.in, c.out_to_file ? out : "");
    SCOPED_TRACE(std::string("stdin ") + (*c.in ? c.in : "the terminal") + ", stdout " +
                 (c.out_to_file ? "a file" : "the terminal"));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.screen, "");
    EXPECT_EQ(file_text(out), "");
  }
}

}  // namespace
}  // namespace zt
