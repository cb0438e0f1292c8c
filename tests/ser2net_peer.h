#pragma once
// ser2net (Debian's package) on the loopback with a pseudo-terminal as its
// serial device, for the end-to-end tests and benchmarks of the network
// line: its YAML configuration in a folder of its own, run in the
// foreground (-n -d), stopped and started again on the same port. The
// test holds both sides of the pty: the master is the terminal unit, the
// slave shows the settings ser2net gave the device.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/linux/termios2.h"
#include "tests/loopback_port.h"
#include "tests/serial_test_util.h"
#include "tests/temp_dir.h"

namespace zt::testing_net {

using zt::free_loopback_port;

// Returns whether something listens on the loopback's TCP port.
inline bool listening_on(int port) {
  std::ifstream in("/proc/net/tcp");
  std::string line;
  char want[32];
  std::snprintf(want, sizeof want, "0100007F:%04X", port);
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string slot, local, remote, state;
    f >> slot >> local >> remote >> state;
    if (local == want && state == "0A") return true;
  }
  return false;
}

class Ser2net {
 public:
  static bool available() { return std::system("command -v ser2net >/dev/null 2>&1") == 0; }

  // chardelay: ser2net's default, holding what the device receives for a
  // moment to send it together; false sends each byte at once.
  explicit Ser2net(bool chardelay = true) : m_dir("/tmp/zephtron-ser2net-XXXXXX"), m_port(free_loopback_port()) {
    m_config = m_dir.path + "/ser2net.yaml";
    std::ofstream(m_config) << "%YAML 1.1\n---\n"
                               "connection: &unit\n"
                               "    accepter: telnet(rfc2217),tcp,127.0.0.1," << m_port << "\n"
                               "    connector: serialdev," << m_pty.path << ",9600n81,local\n"
                            << (chardelay ? "" : "    options:\n      chardelay: false\n");
    start();
  }
  ~Ser2net() { stop(); }
  Ser2net(const Ser2net&) = delete;
  Ser2net& operator=(const Ser2net&) = delete;

  // Starts ser2net; returns whether it listens within 5 s.
  bool start() {
    if (m_pid > 0) return true;
    m_pid = fork();
    if (m_pid == 0) {
      std::string log = m_dir.path + "/log";
      freopen(log.c_str(), "a", stdout);
      freopen(log.c_str(), "a", stderr);
      execlp("ser2net", "ser2net", "-n", "-d", "-c", m_config.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    for (int i = 0; i < 250; ++i) {
      if (listening_on(m_port)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  void stop() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGTERM);
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
  }

  int port() const { return m_port; }
  std::string target() const { return "rfc2217://127.0.0.1:" + std::to_string(m_port); }
  // The terminal unit's side of the device.
  testing_serial::Pty& device() { return m_pty; }
  // The device's settings as ser2net left them (a pty reads CS5 as CS8).
  TtyLine line() const {
    TtyLine l;
    tty_get_line(m_pty.slave, l);
    return l;
  }
  std::string log() const { return file_text(m_dir.path + "/log"); }

 private:
  TempDir m_dir;
  testing_serial::Pty m_pty;
  int m_port;
  std::string m_config;
  pid_t m_pid = -1;
};

}  // namespace zt::testing_net
