// Printing through a real spooler, as a user would with `--lpt1 '|lp'`: a
// CUPS scheduler of the test's own (on a socket in a temporary folder, with
// one queue that holds its jobs) takes what print mode and printer echo
// send, one job each; a queue that does not exist and a command that is not
// there lose no print without a word: the off-line notices, and row 17 with
// the spooler's own words.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/keyboard.h"
#include "tests/child_processes.h"
#include "tests/harness.h"
#include "tests/screen_rows.h"
#include "tests/temp_dir.h"

extern char** environ;

namespace zt {
namespace {

namespace fs = std::filesystem;

constexpr uint16_t kEscKey = 0x011B;
constexpr uint16_t kCtrlP = 0x1910;
const char* const kCupsd = "/usr/sbin/cupsd";
const char* const kLpadmin = "/usr/sbin/lpadmin";

// A CUPS scheduler of the test's own: its configuration, spool and socket
// in a temporary folder, one raw queue ZT that accepts jobs and holds them
// (stopped), so that each job's data stays in the spool to be read.
class Scheduler {
 public:
  Scheduler() {
    const std::string& d = m_dir.path;
    for (const char* sub : {"/spool/tmp", "/cache", "/state", "/log"}) fs::create_directories(d + sub);
    m_socket = d + "/cups.sock";
    std::ofstream(d + "/cupsd.conf") << "Listen " << m_socket
                                     << "\nLogLevel warn\nBrowsing No\nWebInterface No\n"
                                        "DefaultAuthType None\n<Location />\n  Order allow,deny\n  Allow all\n"
                                        "</Location>\n<Policy default>\n  <Limit All>\n    Order allow,deny\n"
                                        "    Allow all\n  </Limit>\n</Policy>\n";
    std::ofstream(d + "/cups-files.conf") << "ServerRoot " << d << "\nRequestRoot " << d << "/spool\nTempDir " << d
                                          << "/spool/tmp\nCacheDir " << d << "/cache\nStateDir " << d
                                          << "/state\nErrorLog " << d << "/log/error_log\nAccessLog " << d
                                          << "/log/access_log\nPageLog " << d << "/log/page_log\nFileDevice Yes\n";
    // The printer commands the program starts find this scheduler, and
    // speak in the words compared below.
    setenv("CUPS_SERVER", m_socket.c_str(), 1);
    setenv("LC_ALL", "C", 1);
    std::string conf = d + "/cupsd.conf", files = d + "/cups-files.conf";
    const char* argv[] = {kCupsd, "-f", "-c", conf.c_str(), "-s", files.c_str(), nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, (d + "/log/out").c_str(), O_WRONLY | O_CREAT, 0644);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    if (posix_spawn(&m_pid, kCupsd, &fa, nullptr, const_cast<char**>(argv), environ) != 0) m_pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    if (m_pid < 0) return;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!(m_running = run("lpstat -r")) && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    m_running = m_running && run(std::string(kLpadmin) + " -p ZT -E -v file:///dev/null -m raw") &&
                run("cupsdisable ZT");
  }
  ~Scheduler() {
    if (m_pid > 0) {
      kill(m_pid, SIGTERM);
      while (waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }
    unsetenv("CUPS_SERVER");
  }
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  bool running() const { return m_running; }
  std::string log() const { return file_text(m_dir.path + "/log/out") + file_text(m_dir.path + "/log/error_log"); }

  // The data of each job the queue holds, in the order they came.
  std::vector<std::string> jobs() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(m_dir.path + "/spool"))
      if (e.path().filename().string()[0] == 'd') names.push_back(e.path().string());
    std::sort(names.begin(), names.end());
    std::vector<std::string> data;
    for (const auto& n : names) data.push_back(file_text(n));
    return data;
  }

 private:
  // Runs a client command quietly; returns whether it succeeded.
  static bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

  TempDir m_dir{"/tmp/zt-cups-XXXXXX"};
  std::string m_socket;
  pid_t m_pid = -1;
  bool m_running = false;
};

// Keys, each given the time its tones take.
void key(Harness& h, uint16_t word) {
  h.press(word);
  h.run_ticks(8);
}
void keys(Harness& h, const std::string& text) {
  for (char c : text) {
    h.type(std::string(1, c));
    h.run_ticks(8);
  }
}

// Runs the program until the row reads `want` (for at most 20 s of real
// time: the printer command runs in real time).
void run_until_row(Harness& h, int row, const std::string& want) {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (h.row(row) != want && std::chrono::steady_clock::now() < until) {
    h.run_ticks(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// A station on ASCII, so that test bytes are received as they are.
struct Station : Harness {
  Station() { program().link.code = LineCode::Ascii; }
};

const std::string kMainMenuRow4 = at(17, "PRINT RECEIVE BUFFER ----------------------  R");
const std::string kOffLineNotice = at(16, " PRINTER OFF LINE -- OR IN SOME ERROR CONDITION ");
const std::string kNotReadyPage = at(12, "PRINTER IS EITHER OFF LINE -OR- IN SOME ERROR CONDITION");

#define NEED_SCHEDULER(s)                                                                     \
  if (access(kCupsd, X_OK) != 0 || access(kLpadmin, X_OK) != 0)                               \
    GTEST_SKIP() << "CUPS (cups-daemon, cups-client) is not installed";                       \
  ASSERT_TRUE((s).running()) << "the test's own CUPS scheduler did not start:\n" << (s).log()

// A print and an echo session through `lp`: the scheduler holds one job
// for each, with what was printed; nothing is said against the printer.
TEST(SpoolerPrint, EachPrintAndEchoSessionIsOneJobInTheQueue) {
  Scheduler cups;
  NEED_SCHEDULER(cups);
  Station h;
  h.program().pf.printers.set_parallel(0, "|lp -d ZT");
  h.receive("CQ CQ DE N0CALL\r\n");
  h.ext(scan::kF9);
  h.run_ticks(8);
  keys(h, "RA");
  run_until_row(h, 4, kMainMenuRow4);  // back at the menu once lp has queued the job
  EXPECT_EQ(h.row(4), kMainMenuRow4);
  key(h, kEscKey);
  EXPECT_EQ(cups.jobs(), std::vector<std::string>{"CQ CQ DE N0CALL\r\n\r \r"});
  key(h, kCtrlP);
  h.run_seconds(1);
  h.receive("QSL TNX\r\n");
  h.run_ticks(4);
  key(h, kCtrlP);
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (cups.jobs().size() < 2 && std::chrono::steady_clock::now() < until) {
    h.run_seconds(0.5);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  h.run_seconds(2);  // the watch of the ended job has reaped it
  EXPECT_EQ(cups.jobs(), (std::vector<std::string>{"CQ CQ DE N0CALL\r\n\r \r", "\r\nQSL TNX\r\n\r\n"}));
  EXPECT_EQ(h.row(17), std::string(80, ' '));
  EXPECT_EQ(h.tones_at(704), 0);
}

// `lp -d NOSUCH`: lp takes the whole job and then refuses it. The print
// ends with the off-line notice and row 17 says what lp said; the menu then
// finds the printer off line. An echo session's lost job is said too, with
// the error tone, about a second after it ends.
TEST(SpoolerPrint, AQueueThatDoesNotExistIsSaidNotLost) {
  Scheduler cups;
  NEED_SCHEDULER(cups);
  const std::string why = " LPT1 NOT READY: |lp -d NOSUCH: lp: Error - The printer or class does not exist.";
  {
    Station h;
    h.program().pf.printers.set_parallel(0, "|lp -d NOSUCH");
    h.receive("RYRYRY\r\n");
    h.ext(scan::kF9);
    h.run_ticks(8);
    keys(h, "RA");
    run_until_row(h, 4, kOffLineNotice);
    EXPECT_EQ(h.row(4), kOffLineNotice);
    EXPECT_EQ(h.row(17), padded(why));
    keys(h, "x");
    EXPECT_EQ(h.row(4), kNotReadyPage);
    keys(h, "x");
    EXPECT_FALSE(h.program().term.printing);
  }
  Station h;
  h.program().pf.printers.set_parallel(0, "|lp -d NOSUCH");
  key(h, kCtrlP);
  h.run_seconds(1);
  h.receive("QSL\r\n");
  h.run_ticks(4);
  EXPECT_TRUE(h.program().term.printer_echo);  // lp reads on until the session ends
  int tones = h.tones_at(704);
  key(h, kCtrlP);
  run_until_row(h, 17, padded(why));
  EXPECT_EQ(h.row(17), padded(why));
  h.run_ticks(8);
  EXPECT_EQ(h.tones_at(704), tones + 1);
  EXPECT_TRUE(cups.jobs().empty());
}

// A command that is not there (a spooler not installed, a typing error)
// is known before anything is printed: the menu says the printer is off
// line at once, with the reason on row 17, and nothing is started.
TEST(SpoolerPrint, ACommandThatIsNotThereIsOffLineAtOnce) {
  Station h;
  h.program().pf.printers.set_parallel(0, "|zt-nonexistent-cmd -d shack");
  h.receive("R\r\n");
  h.ext(scan::kF9);
  h.run_ticks(8);
  EXPECT_EQ(h.row(4), kNotReadyPage);
  EXPECT_EQ(h.row(17), padded(" LPT1 NOT READY: |zt-nonexistent-cmd -d shack: command not found"));
  EXPECT_FALSE(any_child());
  keys(h, "x");
  EXPECT_FALSE(h.program().term.printing);
}

}  // namespace
}  // namespace zt
