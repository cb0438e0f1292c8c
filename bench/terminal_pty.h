#pragma once
// A pseudo-terminal of 80 x 25 for the terminal front end, whose output a
// thread reads and counts: what a real terminal would be sent.
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <thread>

#include "platform/linux/term_ui.h"

namespace zt {

struct TerminalPty {
  int master = -1, slave = -1;
  std::atomic<bool> stop{false};
  std::atomic<uint64_t> bytes{0};
  std::thread reader;

  TerminalPty() {
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    openpty(&master, &slave, nullptr, nullptr, &ws);
    reader = std::thread([this] {
      char buf[8192];
      while (!stop) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 50) > 0) {
          ssize_t n = read(master, buf, sizeof buf);
          if (n > 0) bytes += static_cast<uint64_t>(n);
        }
      }
    });
  }
  ~TerminalPty() {
    stop = true;
    reader.join();
    close(master);
    close(slave);
  }
  TerminalPty(const TerminalPty&) = delete;
  TerminalPty& operator=(const TerminalPty&) = delete;

  // Options for a TerminalUi on this pty (xterm, no signals, no probe).
  TerminalUi::Options options() const {
    TerminalUi::Options o;
    o.in_fd = slave;
    o.out_fd = slave;
    o.term = "xterm-256color";
    o.handle_signals = false;
    o.probe_kitty = false;
    return o;
  }
};

}  // namespace zt
