// Push-to-talk of the sound-card terminal unit: a rig keyed through Hamlib
// (its rig daemon on this machine, with Hamlib's dummy rig behind it),
// unkeyed at start, at the end and by a terminating signal, and keyed
// again through a daemon started again; the serial line and the rig say
// what is wrong in one line.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/linux/ptt_hamlib.h"
#include "platform/linux/ptt_open.h"
#include "tests/loopback_port.h"
#include "tests/serial_test_util.h"
#include "tests/tmux_session.h"

namespace zt {
namespace {

// Hamlib's rig daemon on the loopback with the dummy rig, which keeps its
// PTT state as a rig would.
class RigDaemon {
 public:
  // ptt_by_rig: started with -P RIG (the dummy rig keys no PTT without it).
  explicit RigDaemon(bool ptt_by_rig = true) : m_port(free_loopback_port()), m_ptt_by_rig(ptt_by_rig) { start(); }
  ~RigDaemon() { stop(); }
  // Ends the daemon and starts a new one on the same port (its rig
  // unkeyed), as an operator would after it hung.
  void restart() {
    stop();
    start();
  }
  int port() const { return m_port; }
  // Returns the rig's PTT as the daemon reports it (-1 when it does not answer).
  int ptt() const { return query("t"); }
  void key() const { query("T 1"); }
  // Waits until the rig's PTT is `on`; returns whether it came.
  bool wait_ptt(int on) const {
    for (int i = 0; i < 100; ++i) {
      if (ptt() == on) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

 private:
  void start() {
    m_pid = fork();
    if (m_pid == 0) {
      std::string port = std::to_string(m_port);
      if (m_ptt_by_rig)
        execlp("rigctld", "rigctld", "-m", "1", "-P", "RIG", "-T", "127.0.0.1", "-t", port.c_str(),
               static_cast<char*>(nullptr));
      else
        execlp("rigctld", "rigctld", "-m", "1", "-T", "127.0.0.1", "-t", port.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    // Ready once it answers.
    for (int i = 0; i < 100 && ptt() < 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  void stop() {
    kill(m_pid, SIGTERM);
    waitpid(m_pid, nullptr, 0);
  }
  int query(const std::string& command) const {
    std::string out = shell_output("rigctl -m 2 -r 127.0.0.1:" + std::to_string(m_port) + " " + command +
                                   " 2>/dev/null");
    if (command != "t") return 0;
    return out.empty() || (out[0] != '0' && out[0] != '1') ? -1 : out[0] - '0';
  }
  int m_port;
  bool m_ptt_by_rig;
  pid_t m_pid = -1;
};

class HamlibPush : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v rigctld >/dev/null && command -v rigctl >/dev/null") != 0)
      GTEST_SKIP() << "Hamlib's rigctld and rigctl are not installed";
  }
  PushToTalkConfig daemon_config(const RigDaemon& rig) {
    return {.kind = PushToTalkConfig::Kind::kRigctld, .port = rig.port()};
  }
};

TEST_F(HamlibPush, TheRigFollowsAndIsUnkeyedAtStartAndAtTheEnd) {
  RigDaemon rig;
  ASSERT_EQ(rig.ptt(), 0) << "rigctld did not start";
  rig.key();  // left keyed by something before us
  ASSERT_EQ(rig.ptt(), 1);
  {
    PttOpenResult opened = open_push_to_talk(daemon_config(rig));
    ASSERT_EQ(opened.error, "");
    ASSERT_NE(opened.ptt, nullptr);
    EXPECT_EQ(rig.ptt(), 0);  // unkeyed by the open
    opened.ptt->set(true);
    EXPECT_TRUE(rig.wait_ptt(1));
    opened.ptt->set(false);
    EXPECT_TRUE(rig.wait_ptt(0));
    opened.ptt->set(true);
    EXPECT_TRUE(rig.wait_ptt(1));
    EXPECT_EQ(opened.ptt->problem(), "");
  }
  EXPECT_EQ(rig.ptt(), 0);  // the end unkeys
}

TEST_F(HamlibPush, ARigDaemonStartedAgainIsKeyedAgain) {
  RigDaemon rig;
  ASSERT_EQ(rig.ptt(), 0) << "rigctld did not start";
  PttOpenResult opened = open_push_to_talk(daemon_config(rig));
  ASSERT_EQ(opened.error, "");
  opened.ptt->set(true);
  EXPECT_TRUE(rig.wait_ptt(1));
  // Gone while keyed: the unkeying fails and says so.
  rig.restart();
  opened.ptt->set(false);
  for (int i = 0; i < 100 && opened.ptt->problem().empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_NE(opened.ptt->problem().find("; retrying"), std::string::npos) << opened.ptt->problem();
  // The new daemon is reached: keyed and unkeyed, and the trouble gone.
  opened.ptt->set(true);
  EXPECT_TRUE(rig.wait_ptt(1));
  EXPECT_EQ(opened.ptt->problem(), "");
  opened.ptt->set(false);
  EXPECT_TRUE(rig.wait_ptt(0));
}

TEST_F(HamlibPush, ATerminatingSignalUnkeysTheRig) {
  RigDaemon rig;
  ASSERT_EQ(rig.ptt(), 0) << "rigctld did not start";
  pid_t child = fork();
  if (child == 0) {
    HamlibPtt ptt(daemon_config(rig));
    if (!ptt.open().empty()) _exit(3);
    ptt.set(true);
    for (int i = 0; i < 100 && rig.ptt() != 1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    raise(SIGTERM);
    _exit(4);  // not reached
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status)) << "child ended with " << status;
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_EQ(rig.ptt(), 0);
}

// A rig that cannot be keyed says why and what to do, in one line, where
// Hamlib's own words ("IO error", "Invalid parameter") said neither.
TEST_F(HamlibPush, ARigThatCannotBeKeyedSaysWhyAndWhatToDo) {
  using Kind = PushToTalkConfig::Kind;
  testing_serial::Pty pty;  // a control line that answers nothing
  ASSERT_FALSE(pty.path.empty());
  const int port = free_loopback_port();
  RigDaemon no_ptt(false);
  ASSERT_EQ(no_ptt.ptt(), 0) << "rigctld did not start";
  struct Case {
    PushToTalkConfig config;
    std::string error;
  } cases[] = {
      {{.kind = Kind::kRigctld, .port = port},
       "push-to-talk rigctld on port " + std::to_string(port) + ": nothing listens on 127.0.0.1:" +
           std::to_string(port) + "; start Hamlib's rig daemon first, e.g. rigctld -m MODEL -r DEVICE -T 127.0.0.1 -t " +
           std::to_string(port)},
      {{.kind = Kind::kRigctld, .port = no_ptt.port()},
       "push-to-talk rigctld on port " + std::to_string(no_ptt.port()) +
           ": the daemon keys no PTT (Invalid parameter): start rigctld with -P RIG, the rig's own command"},
      {{.kind = Kind::kHamlib, .device = "/dev/ttyUSB97", .model = 3073},
       "push-to-talk hamlib:3073 on /dev/ttyUSB97: no such device"},
      {{.kind = Kind::kHamlib, .device = pty.path, .model = 1},
       "push-to-talk hamlib:1 on " + pty.path + ": Hamlib's model 1 keys no PTT unless told (Invalid parameter): " +
           "run rigctld -m 1 -r " + pty.path + " -P RIG and use --ptt rigctld"},
      {{.kind = Kind::kHamlib, .device = "/dev/ttyUSB9", .model = 99999},
       "push-to-talk hamlib:99999 on /dev/ttyUSB9: Hamlib knows no rig model 99999"},
  };
  for (const Case& c : cases) {
    PttOpenResult r = open_push_to_talk(c.config);
    EXPECT_EQ(r.ptt, nullptr);
    EXPECT_EQ(r.error, c.error);
  }
}

TEST(SerialLinePush, ADeviceWithoutKeyingLinesOrNoDeviceSaysSoInOneLine) {
  testing_serial::Pty pty;
  ASSERT_FALSE(pty.path.empty());
  PttOpenResult r = open_push_to_talk({.kind = PushToTalkConfig::Kind::kRts, .device = pty.path});
  EXPECT_EQ(r.ptt, nullptr);
  EXPECT_EQ(r.error, "push-to-talk rts:" + pty.path + ": the device has no RTS and DTR lines (a pseudo-terminal?)");
  r = open_push_to_talk({.kind = PushToTalkConfig::Kind::kDtr, .device = "/dev/ttyUSB97"});
  EXPECT_EQ(r.error, "push-to-talk dtr:/dev/ttyUSB97: no such device");
  // None: the radio keys itself on the audio.
  r = open_push_to_talk({});
  EXPECT_EQ(r.ptt, nullptr);
  EXPECT_EQ(r.error, "");
}

}  // namespace
}  // namespace zt
