#pragma once
// A terminal unit on the network as the far end of a UART: COM targets
// "rfc2217://HOST:PORT" (a serial port server with the Telnet COM port
// option, platform/telnet_com_port.h: the line settings, RTS and DTR, the
// modem and line status go with the data) and "tcp://HOST:PORT" (a plain
// socket: the bytes alone; the far end is set up for the unit by hand).
// The program only ever connects out.
//
// One helper thread holds the connection: it resolves, connects, sends
// what the UART asked for in the order asked (codes, line changes, modem
// lines) and hands every received byte to Uart8250::received(), all on a
// non-blocking socket in poll(), so that a slow or stalled link never
// holds up the program. Codes are paced by the character time, as on a
// pty (serial_pacer.h): the far line has no transmitter-empty report that
// reaches us; the pace is the line's, at the rate the server answered
// where that is lower than the one asked. RTS is let go at the server two character times
// after the last code went to it, so that the code has left the far line
// (its own time, and the network's) before the transmitter is unkeyed.
//
// open() starts the thread and waits up to a second for the first
// connection (so that a serial printer there is clear to send at its first
// byte); it never fails on the network: a refused
// connection, a server that went away, a link that is dead without a word
// (TCP keepalive finds it within about 11 s when idle; data the server
// does not take within 10 s ends it too) are said by problem() (row 17)
// and tried again about once a second, the wait growing to at most 5 s
// while the failures go on; reception resumes once the link is back. While
// it is down the codes take their time into nothing and the transmitter
// counts as unkeyed; when it is back the server's RTS and DTR are dropped
// first, as after opening a local device, then set as the program has
// them. On every way out the server is told RTS off and DTR off before the
// connection closes: close(), and a terminating signal or exit() through
// serial_release's unkey slots.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "config/net_target.h"
#include "platform/linux/serial_pacer.h"
#include "platform/machine.h"
#include "platform/telnet_com_port.h"
#include "platform/uart.h"

namespace zt {

// The line's times; tests shorten them.
struct NetLineTimes {
  int connect_ms = 5000;          // for each address of the server
  int write_timeout_ms = 10000;   // data not taken for this long ends the link (also TCP_USER_TIMEOUT)
  int keepalive_idle_s = 5;       // TCP keepalive: a silent link is probed after 5 s,
  int keepalive_interval_s = 2;   // every 2 s,
  int keepalive_count = 3;        // and given up after 3 probes unanswered
  int retry_ms = 1000;            // the first wait before trying again
  int retry_max_ms = 5000;        // the bound of the growing wait
  int agree_ms = 3000;            // a server that says nothing of the option in this time is told of
  int close_ms = 500;             // the last words' time on the way out
  int first_connect_ms = 1000;    // what open() waits for the first connection at most
};

class NetLine : public SerialHost {
 public:
  NetLine(NetTarget target, Uart8250& uart, Machine& machine, NetLineTimes times = {});
  ~NetLine() override;
  NetLine(const NetLine&) = delete;
  NetLine& operator=(const NetLine&) = delete;

  // Starts the helper thread, which connects. Returns an empty string, or
  // the reason (out of descriptors) when the thread cannot start.
  std::string open();
  // Unkeys the server, closes the connection and ends the thread.
  void close();

  void set_line(const LineParams& params) override;
  void set_modem_control(uint8_t mcr) override;
  void send(uint8_t code) override;
  uint8_t modem_status() override;
  std::string problem() const override;

  // For tests and benchmarks: whether the link is up (and, for RFC 2217,
  // the option agreed), and how many connections were made so far.
  bool connected() const;
  int connections() const;
  SerialPacer& pacer() { return m_pacer; }

 private:
  struct Event {
    enum class Kind : uint8_t { kData, kModem, kLine } kind;
    uint8_t value = 0;
    LineParams line;
  };
  enum class Wait { kReady, kTimeout, kStop };

  void run();
  int connect_once();  // the connected socket, or -1 with the problem set
  void serve(int fd);  // until the link fails or the line closes
  // Waits until fd has the events (fd -1: none), the time comes or the
  // line closes; the codes that come meanwhile go into nothing.
  Wait wait_for(int fd, short events, int64_t until_us);
  void emit(uint8_t code);
  // Appends what an event sends on the connection.
  void encode(const Event& e, int64_t now_us, std::string& out);
  void set_problem(std::string text);
  void state_changed();  // wakes open() and the machine
  void wake_thread();
  int64_t retry_wait_ms();
  static void unkey_at_exit(void* self);

  NetTarget m_target;
  bool m_rfc2217;
  Uart8250& m_uart;
  Machine& m_machine;
  NetLineTimes m_times;

  mutable std::mutex m_lock;
  std::condition_variable m_state_changed;
  std::deque<Event> m_events;  // what the UART asked for, in order
  LineParams m_line;           // what it wants now (sent again after a reconnection)
  uint8_t m_mcr = 0;
  std::string m_problem;
  bool m_up = false;             // connected
  bool m_codec_agreed = false;   // and the server took the COM port option
  bool m_have_modem_state = false;
  uint8_t m_modem_state = 0;
  int m_connections = 0;

  std::atomic<bool> m_stop{false};
  std::atomic<bool> m_last_call{false};  // a signal or exit(): unkey now, then nothing more
  int m_wake_fd = -1;                    // eventfd the helper waits on
  int m_done_pipe[2] = {-1, -1};         // the helper's word that it unkeyed
  int m_unkey_slot = -1;
  int m_failures = 0;  // in a row, for the growing wait
  TelnetComPort m_codec;
  std::thread m_thread;
  SerialPacer m_pacer;
  bool m_open = false;
};

// What row 17 holds after its first blank.
constexpr size_t kNoticeWidth = 79;

// Returns what problem() says: the target, then what is wrong, within
// kNoticeWidth characters; a target too long for both gives up the middle
// of its host ("rfc2217://very-long-na...:7000: connection refused; ...").
std::string net_notice(const std::string& label, const std::string& reason);

// Opens a network target ("rfc2217://..." or "tcp://..."). Returns the
// line, or null with the reason in *error.
std::unique_ptr<SerialHost> open_net_line(const std::string& target, Uart8250& uart, Machine& machine,
                                          std::string* error);

}  // namespace zt
