// The tuning display of the sound-card terminal unit in the real program,
// its COM2 on a recording (wav:): in tmux at 80 x 32, rows 1-25 are cell by
// cell (colours included) what the same run shows at 80 x 25, and a steady
// tone shows in the waterfall's column for its frequency; a terminal resized
// to 25 rows loses the display and gains it again at once; a signal 900 Hz
// off the set tones is not received until a mouse report on its column
// arrives, and is received within seconds after (a click on rows 1-25 does
// nothing); on a pseudo-terminal, the mouse reports asked for are turned
// off again on exit, on a terminating signal and for the shell.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/term_colour.h"
#include "platform/linux/term_mouse.h"
#include "platform/tuning/colour_scale.h"
#include "platform/tuning/tuning_model.h"
#include "tests/rtty_recording.h"
#include "tests/tmux_colours.h"
#include "tests/tmux_session.h"

namespace zt {
namespace {

// The noise of every recording here.
constexpr uint32_t kNoiseSeed = 19;

class TuningDisplayEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  }
  // Starts the program on COM2 = wav:in.wav in a window of 80 x rows.
  void start(const std::string& name, int rows) {
    t.start(name, program_command(dir.path, "--call N0BBB --com2 wav:" + in) + "; echo EXIT=$?; sleep 60");
    if (rows != 25) t.run("resize-window -t zt:" + name + " -x 80 -y " + std::to_string(rows));
    ASSERT_TRUE(t.wait_for(name, "RECV BUFF")) << t.screen(name);
  }
  // Returns the cells of a window's screen with their colours, trailing
  // blanks included.
  std::vector<std::vector<ColouredCell>> cells(const std::string& name) {
    return coloured_cells(t.run("capture-pane -p -e -N -t zt:" + name));
  }

  TempDir dir;
  TmuxSession t;
  std::string in = dir.path + "/in.wav";
  tuning::TuningModel model;  // the program's mapping of frequencies to columns
};

// Returns the intensity the waterfall's colour stands for in 256 colours
// (the highest that gives the entry), or -1.
int intensity_of(const std::string& colour) {
  static const std::map<std::string, int> levels = [] {
    std::map<std::string, int> m;
    for (int level = 0; level < 256; ++level)
      m["5;" + std::to_string(nearest_256(tuning::level_colour(static_cast<uint8_t>(level))))] = level;
    return m;
  }();
  auto it = levels.find(colour);
  return it == levels.end() ? -1 : it->second;
}

TEST_F(TuningDisplayEndToEnd, BelowTheScreenAtEightyByThirtyTwoTheRowsAboveAreAsAtTwentyFive) {
  write_rtty_recording(in, "CQ CQ DE N0AAA N0AAA K\r\n", 2125, 12, 1000, kNoiseSeed);
  ASSERT_NO_FATAL_FAILURE(start("tall", 25));
  ASSERT_NO_FATAL_FAILURE(start("pc", 25));
  // Grown once the terminal screen is up: the display comes at once.
  t.run("resize-window -t zt:tall -x 80 -y 32");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_NE(t.row("tall", 26).find("SQUELCH"), std::string::npos) << t.screen("tall");

  // The display: status, scale and five rows of waterfall, the steady
  // tone the strongest column below the signal's (which starts above
  // 1800 Hz).
  std::this_thread::sleep_for(std::chrono::seconds(2));
  std::vector<std::vector<ColouredCell>> tall = cells("tall");
  ASSERT_GE(tall.size(), 32u);
  EXPECT_NE(t.row("tall", 27).find("1000"), std::string::npos) << t.screen("tall");
  int best = -1, best_level = -1;
  for (int c = 0; c < model.column_of(1800, 80); ++c) {
    for (int r = 27; r < 32; ++r) {
      ASSERT_EQ(tall[r].size(), 80u) << r;
      const ColouredCell& cell = tall[r][static_cast<size_t>(c)];
      // Two pixels: a blank in its background, a full block in its
      // foreground, a half block in both.
      int level = cell.text == "\u2588" ? intensity_of(cell.fg) : intensity_of(cell.bg);
      if (cell.text == "\u2580" || cell.text == "\u2584") level = std::max(level, intensity_of(cell.fg));
      if (level > best_level) best = c, best_level = level;
    }
  }
  EXPECT_NEAR(best, model.column_of(1000, 80), 1) << t.screen("tall");
  EXPECT_GT(best_level, 128);

  // Rows 1-25, once both have received the text and the clock on row 1
  // shows the same second in both. (A blank's foreground is not seen: the
  // receive window's scrolling leaves the terminal's default there, the
  // repaint after a resize the window's white.)
  ASSERT_TRUE(t.wait_for("tall", "N0AAA K", 15)) << t.screen("tall");
  ASSERT_TRUE(t.wait_for("pc", "N0AAA K", 15)) << t.screen("pc");
  std::this_thread::sleep_for(std::chrono::seconds(12));  // the recording has ended in both
  std::string difference = "not compared";
  for (int attempt = 0; attempt < 5 && !difference.empty(); ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::vector<std::vector<ColouredCell>> a = cells("pc"), b = cells("tall");
    difference.clear();
    if (a.size() < 25 || b.size() < 25) difference = "too few rows";
    for (size_t r = 0; r < 25 && difference.empty(); ++r) {
      if (a[r].size() != b[r].size()) difference = "row " + std::to_string(r + 1) + ": not as long";
      for (size_t c = 0; c < a[r].size() && difference.empty(); ++c)
        if (a[r][c].text != b[r][c].text || (a[r][c].text != " " && a[r][c].fg != b[r][c].fg) ||
            a[r][c].bg != b[r][c].bg)
          difference = "row " + std::to_string(r + 1) + " column " + std::to_string(c + 1) + ": '" + a[r][c].text +
                       "' " + a[r][c].fg + "/" + a[r][c].bg + " against '" + b[r][c].text + "' " + b[r][c].fg + "/" +
                       b[r][c].bg;
    }
  }
  EXPECT_EQ(difference, "") << t.screen("pc") << "\n" << t.screen("tall");

  // 25 rows: the display goes at once; 32 again: it is back.
  t.run("resize-window -t zt:tall -x 80 -y 25");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(t.screen("tall").find("SQUELCH"), std::string::npos) << t.screen("tall");
  EXPECT_NE(t.row("tall", 25).find("10:VPIX"), std::string::npos) << t.screen("tall");
  t.run("resize-window -t zt:tall -x 80 -y 32");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_NE(t.row("tall", 26).find("SQUELCH"), std::string::npos) << t.screen("tall");
}

TEST_F(TuningDisplayEndToEnd, ASignalFarOffTheTonesIsReceivedOnceClickedOn) {
  // Mark at 1225 Hz, 900 Hz below the set 2125.
  write_rtty_recording(in, "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG\r\n", 1225, 40, 0, kNoiseSeed);
  ASSERT_NO_FATAL_FAILURE(start("z", 32));
  ASSERT_TRUE(t.wait_for("z", "AFC SEARCHING")) << t.screen("z");
  // A click on the PC screen (row 10) is no key and tunes nothing.
  const int column = model.column_of(1225 + 85, 80) + 1;
  t.literal("z", "\x1b[<0;" + std::to_string(column) + ";10M\x1b[<0;" + std::to_string(column) + ";10m");
  std::this_thread::sleep_for(std::chrono::seconds(4));
  std::string screen = t.screen("z");
  EXPECT_NE(screen.find("RECV BUFF:      0"), std::string::npos) << screen;
  EXPECT_NE(screen.find("TYPE BUFF:      0"), std::string::npos) << screen;
  EXPECT_NE(t.row("z", 26).find("MARK 2125 HZ"), std::string::npos) << screen;

  // On the waterfall's bottom row, at the signal's centre.
  t.literal("z", "\x1b[<0;" + std::to_string(column) + ";32M\x1b[<0;" + std::to_string(column) + ";32m");
  EXPECT_TRUE(t.wait_for("z", "QUICK BROWN FOX", 8)) << t.screen("z");
  EXPECT_TRUE(t.wait_for("z", "AFC LOCKED", 2)) << t.screen("z");
  EXPECT_TRUE(t.wait_for("z", "MARK 122", 2)) << t.screen("z");
}

// The real program on a pseudo-terminal of 80 x 32, everything it writes
// kept.
class ProgramOnPty {
 public:
  ProgramOnPty(const std::string& dir, const std::string& wav, const std::string& comspec) {
    winsize ws{32, 80, 0, 0};
    m_pid = forkpty(&m_fd, nullptr, nullptr, &ws);
    if (m_pid == 0) {
      setenv("TERM", "xterm-256color", 1);
      unsetenv("TMUX");
      setenv("COMSPEC", comspec.c_str(), 1);
      std::string com2 = "wav:" + wav;
      execl(ZEPHTRON_BINARY, "zephtron", "--config", "/dev/null", "--dir", dir.c_str(), "--call", "N0BBB", "--com2",
            com2.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~ProgramOnPty() {
    if (m_pid > 0 && !m_exited) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
    if (m_fd >= 0) close(m_fd);
  }
  void type(const std::string& bytes) { (void)!write(m_fd, bytes.data(), bytes.size()); }
  bool wait_for(const std::string& text, double seconds, size_t from = 0) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    while (m_seen.find(text, from) == std::string::npos && std::chrono::steady_clock::now() < until) read_some(20);
    return m_seen.find(text, from) != std::string::npos;
  }
  // Reads until the program has ended; returns its wait status.
  int wait_exit(double seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    int status = -1;
    while (std::chrono::steady_clock::now() < until) {
      read_some(20);
      if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
        m_exited = true;
        while (read_some(50)) {
        }
        return status;
      }
    }
    return -1;
  }
  pid_t pid() const { return m_pid; }
  const std::string& seen() const { return m_seen; }

 private:
  bool read_some(int ms) {
    pollfd p{m_fd, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return false;
    char buf[8192];
    ssize_t n = read(m_fd, buf, sizeof buf);
    if (n <= 0) return false;
    m_seen.append(buf, static_cast<size_t>(n));
    return true;
  }
  pid_t m_pid = -1;
  int m_fd = -1;
  bool m_exited = false;
  std::string m_seen;
};

// Returns whether the mouse reports asked for last before `upto` were
// turned off again before it.
bool mouse_handed_back(const std::string& out, size_t upto) {
  size_t on = out.rfind(kMouseReportsOn, upto);
  if (on == std::string::npos) return false;
  size_t off = out.find(kMouseReportsOff, on);
  return off != std::string::npos && off < upto;
}

enum class Way { Exit, Term, Hangup, Shell };

class TuningDisplayModes : public ::testing::TestWithParam<Way> {};

TEST_P(TuningDisplayModes, MouseReportsAreTurnedOffOnEveryWayOut) {
  TempDir dir;
  const std::string in = dir.path + "/in.wav", shell = dir.path + "/shell.sh";
  write_rtty_recording(in, "RYRYRY\r\n", 2125, 20, 0, kNoiseSeed);
  {
    std::ofstream s(shell);
    s << "#!/bin/sh\necho SHELL-RAN\n";
  }
  ASSERT_EQ(chmod(shell.c_str(), 0755), 0);
  ProgramOnPty p(dir.path, in, shell);
  ASSERT_TRUE(p.wait_for(kMouseReportsOn, 10)) << p.seen();
  ASSERT_TRUE(p.wait_for("SQUELCH", 5)) << p.seen();
  ASSERT_TRUE(p.wait_for("RECV BUFF", 10)) << p.seen();  // past the banner, which takes no keys
  switch (GetParam()) {
    case Way::Exit: {
      p.type("\x0f");  // Ctrl-O
      ASSERT_TRUE(p.wait_for("ABORT", 5)) << p.seen();
      p.type("\x15");  // Ctrl-U
      int status = p.wait_exit(10);
      ASSERT_TRUE(WIFEXITED(status)) << status;
      EXPECT_EQ(WEXITSTATUS(status), 0);
      break;
    }
    case Way::Term:
    case Way::Hangup: {
      const int sig = GetParam() == Way::Term ? SIGTERM : SIGHUP;
      ASSERT_EQ(kill(p.pid(), sig), 0);
      int status = p.wait_exit(10);
      ASSERT_TRUE(WIFSIGNALED(status)) << status;
      EXPECT_EQ(WTERMSIG(status), sig);
      break;
    }
    case Way::Shell: {
      p.type("\x1b[21;3~");  // Alt-F10
      ASSERT_TRUE(p.wait_for("SHELL-RAN", 10)) << p.seen();
      const size_t ran = p.seen().find("SHELL-RAN");
      EXPECT_TRUE(mouse_handed_back(p.seen(), ran)) << p.seen();
      // Back from the shell: asked for again.
      EXPECT_TRUE(p.wait_for(kMouseReportsOn, 10, ran)) << p.seen().substr(ran);
      kill(p.pid(), SIGTERM);
      p.wait_exit(10);
      break;
    }
  }
  const std::string& out = p.seen();
  EXPECT_TRUE(mouse_handed_back(out, out.size())) << out.substr(out.size() > 400 ? out.size() - 400 : 0);
  // ... before the normal screen comes back.
  const size_t screen_back = out.rfind("\x1b[?1049l");
  ASSERT_NE(screen_back, std::string::npos);
  EXPECT_TRUE(mouse_handed_back(out, screen_back));
}

INSTANTIATE_TEST_SUITE_P(Ways, TuningDisplayModes, ::testing::Values(Way::Exit, Way::Term, Way::Hangup, Way::Shell),
                         [](const ::testing::TestParamInfo<Way>& i) {
                           switch (i.param) {
                             case Way::Exit: return std::string("Exit");
                             case Way::Term: return std::string("Term");
                             case Way::Hangup: return std::string("Hangup");
                             case Way::Shell: return std::string("Shell");
                           }
                           return std::string();
                         });

}  // namespace
}  // namespace zt
