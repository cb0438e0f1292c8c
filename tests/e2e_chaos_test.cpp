// The chaos run: the real program in an 80 x 25 tmux window with its
// terminal unit on a pseudo-terminal, fed random keys (every key the
// terminal sends, with its modifiers) and random received bytes for a
// bounded time: ZEPHTRON_CHAOS_SECONDS (20 in the suite; 300 for the long
// local run). At the end the program is alive, its resident memory has not
// grown past the bound, it leaves with Ctrl-O Ctrl-U, the terminal's
// settings are as before, and the serial line is given back as it was
// (the release that drops RTS and DTR ran: a pty has no modem lines to read
// back, its settings show the release).
//
// Every drive letter names the run's own folder and the printers are files
// there, so no key can make the program write elsewhere; the shell key
// (Alt-F10) is left out, and Ctrl-U never follows Ctrl-O directly.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/terminal_restored.h"
#include "tests/tmux_session.h"

namespace zt {
namespace {

// Returns the resident memory of a process in KiB (0 when it is gone).
long resident_kib(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  long value = 0;
  while (in >> key) {
    if (key == "VmRSS:" && in >> value) return value;
    in.ignore(4096, '\n');
  }
  return 0;
}

bool alive(pid_t pid) { return kill(pid, 0) == 0; }

// Resident memory may grow by this much over the run: the program's
// buffers are allocated once at start, so real growth is a leak.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kGrowthBoundKib = 64 * 1024;  // the sanitizer's quarantine holds freed memory for a while
#else
constexpr long kGrowthBoundKib = 4 * 1024;
#endif

// The keys tmux can send: names, with the modifiers each takes. Other
// characters go as literal text (kSymbols).
constexpr const char kSymbols[] = "~'#\\;\"&|<>-/=[]{}!@$%^*()_+,.?` ";
std::vector<std::string> key_names() {
  std::vector<std::string> keys;
  for (char c = 'a'; c <= 'z'; ++c) {
    keys.push_back(std::string(1, c));
    keys.push_back(std::string(1, static_cast<char>(c - 32)));
    keys.push_back(std::string("C-") + c);
    keys.push_back(std::string("M-") + c);
  }
  for (char c = '0'; c <= '9'; ++c) {
    keys.push_back(std::string(1, c));
    keys.push_back(std::string("M-") + c);
  }
  for (const char* k : {"Space", "Enter", "Escape", "Tab", "BSpace", "C-Enter"}) keys.push_back(k);
  for (const char* k : {"Up", "Down", "Left", "Right", "Home", "End", "PPage", "NPage", "IC", "DC"})
    for (const char* m : {"", "C-", "S-", "M-"}) keys.push_back(std::string(m) + k);
  for (int f = 1; f <= 10; ++f)
    for (const char* m : {"", "S-", "C-", "M-"})
      if (!(f == 10 && std::string(m) == "M-")) keys.push_back(std::string(m) + "F" + std::to_string(f));
  return keys;
}

TEST(Chaos, RandomKeysAndLineNoiseLeaveTheProgramAliveAndItLeavesCleanly) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  const char* env = std::getenv("ZEPHTRON_CHAOS_SECONDS");
  const int seconds = env ? std::atoi(env) : 20;
  const unsigned seed = static_cast<unsigned>(std::random_device{}());
  std::mt19937 rnd(seed);
  SCOPED_TRACE("chaos seed " + std::to_string(seed));

  TempDir dir;
  int master = -1, slave = -1;
  char name[64];
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  fcntl(master, F_SETFD, FD_CLOEXEC);
  fcntl(master, F_SETFL, O_NONBLOCK);
  termios line_before{};
  ASSERT_EQ(tcgetattr(slave, &line_before), 0);

  std::string options = std::string("--call N0CALL --com1= --com2 ") + name + " --com3= --lpt1 " + dir.path +
                        "/lpt1.out --lpt2 " + dir.path + "/lpt2.out --lpt3 " + dir.path + "/lpt3.out";
  for (char d = 'A'; d <= 'Z'; ++d) options += std::string(" --drive ") + d + "=" + dir.path;
  std::string before = dir.path + "/before", after = dir.path + "/after", pid_file = dir.path + "/pid";
  TmuxSession t;
  t.start("z", "stty -g > " + before + "; sh -c 'echo $$ > " + pid_file + "; exec " +
                   program_command(dir.path, options) + "'; echo EXIT=$?; stty -g > " + after + "; sleep 60");
  ASSERT_TRUE(t.wait_for("z", "RECV BUFF")) << t.screen("z");
  pid_t pid = 0;
  std::ifstream(pid_file) >> pid;
  ASSERT_GT(pid, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const long rss_start = resident_kib(pid);

  const std::vector<std::string> keys = key_names();
  std::string last;
  int presses = 0, bytes = 0;
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < until && alive(pid)) {
    if (rnd() % 4 == 0) {
      std::string noise(1 + rnd() % 24, '\0');
      for (char& c : noise) c = static_cast<char>(rnd());
      ssize_t n = write(master, noise.data(), noise.size());
      if (n > 0) bytes += static_cast<int>(n);
    } else {
      std::string k = keys[rnd() % keys.size()];
      if (last == "C-o" && k == "C-u") continue;  // the exit waits for the end
      if (rnd() % 8 == 0) k = std::string(1, kSymbols[rnd() % (sizeof kSymbols - 1)]);
      if (k.size() == 1 && !std::isalnum(static_cast<unsigned char>(k[0]))) t.literal("z", k);
      else t.keys("z", k);
      last = k;
      ++presses;
    }
    // Drain what the program sends so that the line never blocks it.
    char sink[4096];
    while (read(master, sink, sizeof sink) > 0) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(rnd() % 30));
  }
  ASSERT_TRUE(alive(pid)) << "the program ended during the run after " << presses << " keys\n" << t.screen("z");
  const long rss_end = resident_kib(pid);
  RecordProperty("keys", presses);
  RecordProperty("received_bytes", bytes);
  RecordProperty("rss_start_kib", static_cast<int>(rss_start));
  RecordProperty("rss_end_kib", static_cast<int>(rss_end));
  EXPECT_LE(rss_end - rss_start, kGrowthBoundKib) << "resident memory grew from " << rss_start << " to " << rss_end
                                                  << " KiB";

  // Back to the terminal screen and out: Backspace empties a field (a full
  // one takes no Esc), Esc leaves menus and prompts, N answers a question,
  // F2 three times asks type mode back to receive, Ctrl-Y clears the
  // type-ahead line by line; then Ctrl-O and, once it asks, Ctrl-U. The
  // keys go apart, so that two Escs are not read as Alt-Esc.
  bool asked = false;
  auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!asked && alive(pid) && std::chrono::steady_clock::now() < give_up) {
    for (const char* k : {"BSpace", "BSpace", "BSpace", "BSpace", "BSpace", "Escape", "n", "Escape", "F2", "F2", "F2",
                          "C-y", "C-y", "C-y"}) {
      t.keys("z", k);
      std::this_thread::sleep_for(std::chrono::milliseconds(80));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    char sink[4096];
    while (read(master, sink, sizeof sink) > 0) {
    }
    t.keys("z", "C-o");
    asked = t.wait_for("z", "PRESS  <CTRL> U  KEYS TO ABORT", 1.5);
  }
  ASSERT_TRUE(asked) << "no way back to the exit question\n" << t.screen("z");
  t.keys("z", "C-u");
  ASSERT_TRUE(t.wait_for("z", "EXIT=0", 20)) << t.screen("z");
  expect_terminal_restored(t, before, after);
  termios line_after{};
  ASSERT_EQ(tcgetattr(slave, &line_after), 0);
  expect_line_restored(line_before, line_after);
  close(master);
  close(slave);
  std::printf("chaos: %d keys and %d received bytes in %d s, resident memory %ld -> %ld KiB, seed %u\n", presses,
              bytes, seconds, rss_start, rss_end, seed);
}

}  // namespace
}  // namespace zt
