#pragma once
// The client side of a Telnet connection to a serial port server with the
// COM port option (RFC 2217), as bytes in and bytes out. It has no socket
// of its own: the network line (platform/linux/net_line.h) hands it what
// the server sends and sends what it returns, so that its byte handling
// can be checked against recorded exchanges.
//
// Telnet: 0xFF (IAC) in the data is doubled both ways; the other commands
// the server sends (NOP, GA, AYT, ...) are ignored. Of the options the
// client offers and takes BINARY (so that CR and NUL pass untouched) and
// SUPPRESS-GO-AHEAD, offers COM-PORT-OPTION, and refuses every other one
// (DONT for a WILL, WONT for a DO). A request is answered only when it
// changes an option's state (RFC 1143), so the two ends never loop.
// Outside binary mode a CR goes out as CR NUL and a received CR NUL is a
// CR. A subnegotiation may arrive split at any byte; an overlong one is
// dropped.
//
// The COM port option: once the server agrees (DO COM-PORT-OPTION) the
// client drops RTS and DTR (SET-CONTROL), purges the server's buffers
// both ways, sets the line (SET-BAUDRATE as the nearest whole rate,
// SET-DATASIZE, SET-PARITY none or even, SET-STOPSIZE 1, 1.5 or 2) and no
// flow control, asks for the line errors and every modem-state change
// (SET-LINESTATE-MASK, SET-MODEMSTATE-MASK), and then raises RTS and DTR
// where the program has them up. From then on each change of the line or
// the modem lines goes out as it comes. A server that does not take 1.5
// stop bits (value 3) -- no answer within half a second, an answer with
// another value, or the answer to a later command first -- is sent 2
// instead, which with 5 data bits is 1.5 on Linux serial ports, and 2 for
// the rest of the connection. The server's NOTIFY-MODEMSTATE and
// NOTIFY-LINESTATE feed the UART's modem status and line errors;
// FLOWCONTROL-SUSPEND and -RESUME say whether it takes data just now.
#include <array>
#include <cstdint>
#include <string>

#include "platform/uart.h"

namespace zt {

namespace telnet {
constexpr uint8_t kIac = 255;
constexpr uint8_t kDont = 254;
constexpr uint8_t kDo = 253;
constexpr uint8_t kWont = 252;
constexpr uint8_t kWill = 251;
constexpr uint8_t kSb = 250;
constexpr uint8_t kSe = 240;
constexpr uint8_t kOptBinary = 0;
constexpr uint8_t kOptEcho = 1;
constexpr uint8_t kOptSuppressGoAhead = 3;
constexpr uint8_t kOptComPort = 44;
}  // namespace telnet

namespace com_port {
// Client commands; the server answers a command with its number plus 100.
constexpr uint8_t kSignature = 0;
constexpr uint8_t kSetBaudRate = 1;
constexpr uint8_t kSetDataSize = 2;
constexpr uint8_t kSetParity = 3;
constexpr uint8_t kSetStopSize = 4;
constexpr uint8_t kSetControl = 5;
constexpr uint8_t kNotifyLineState = 6;
constexpr uint8_t kNotifyModemState = 7;
constexpr uint8_t kFlowControlSuspend = 8;
constexpr uint8_t kFlowControlResume = 9;
constexpr uint8_t kSetLineStateMask = 10;
constexpr uint8_t kSetModemStateMask = 11;
constexpr uint8_t kPurgeData = 12;
constexpr uint8_t kServerBase = 100;
// Values.
constexpr uint8_t kParityNone = 1;
constexpr uint8_t kParityEven = 3;
constexpr uint8_t kStopOne = 1;
constexpr uint8_t kStopTwo = 2;
constexpr uint8_t kStopOneAndHalf = 3;
constexpr uint8_t kControlNoFlow = 1;
constexpr uint8_t kControlDtrOn = 8;
constexpr uint8_t kControlDtrOff = 9;
constexpr uint8_t kControlRtsOn = 11;
constexpr uint8_t kControlRtsOff = 12;
constexpr uint8_t kPurgeBoth = 3;
// The line-state bits asked for: overrun, parity, framing, break (the
// 8250's LSR bits 1-4, which the option's line state mirrors).
constexpr uint8_t kLineStateMask = 0x1E;
// Every modem-state bit (MSR: the four deltas, CTS, DSR, RI, DCD).
constexpr uint8_t kModemStateMask = 0xFF;
// How long 1.5 stop bits wait for the server's answer.
constexpr int64_t kStopAnswerUs = 500000;
}  // namespace com_port

class TelnetComPort {
 public:
  // Forgets any earlier connection and returns the offers that open a new
  // one (WILL COM-PORT-OPTION, WILL BINARY, DO BINARY). The line and modem
  // lines wanted are kept.
  std::string open(int64_t now_us);

  // The program's line and modem lines (DTR, RTS of the MCR). Each returns
  // what to send now: nothing until the server agrees to the option, when
  // all that is wanted goes out at once.
  std::string set_line(const LineParams& line, int64_t now_us);
  std::string set_modem_control(uint8_t mcr, int64_t now_us);
  // Returns RTS off and DTR off, whatever the program asked (the last word
  // before the connection closes); nothing when the option is not agreed.
  std::string unkey() const;
  // Appends a data byte as it goes on the connection.
  void data(uint8_t byte, std::string& out) const;

  // Takes bytes from the server: the data among them is appended to
  // `data`, what must be answered to `reply`.
  void receive(const uint8_t* bytes, size_t n, int64_t now_us, std::string& data, std::string& reply);
  // Returns when tick() has work (the stop size's answer waited for), or 0.
  int64_t deadline_us() const { return m_stop_pending ? m_stop_deadline_us : 0; }
  // Returns what the time-outs due by now_us send.
  std::string tick(int64_t now_us);

  // The server agreed to the option (DO COM-PORT-OPTION), or refused it.
  bool agreed() const { return m_agreed; }
  bool refused() const { return m_refused; }
  // The last modem state the server reported (MSR bits), once it has.
  bool has_modem_state() const { return m_has_modem_state; }
  uint8_t modem_state() const { return m_modem_state; }
  // Returns the line errors reported since the last call (LSR bits 1-4).
  uint8_t take_line_errors();
  // The server asked for a pause in the data (FLOWCONTROL-SUSPEND).
  bool suspended() const { return m_suspended; }
  // 1.5 stop bits were not taken: 2 is sent instead.
  bool stop_fallback() const { return m_stop_fallback; }
  // The rate the server said it set for the last SET-BAUDRATE (0: no
  // answer yet).
  uint32_t acknowledged_baud() const { return m_acked_baud; }
  // Returns the line as the server runs it, for pacing the codes: the one
  // wanted, with the rate the server answered where it is lower.
  LineParams paced_line() const;
  bool binary_out() const { return m_us[telnet::kOptBinary] == Q::kYes; }
  bool binary_in() const { return m_him[telnet::kOptBinary] == Q::kYes; }

 private:
  enum class Q : uint8_t { kNo, kWantYes, kYes };  // an option's state (RFC 1143, reduced)
  enum class Rx : uint8_t { kData, kIac, kOption, kSb, kSbIac };

  void command(uint8_t cmd, const uint8_t* value, size_t n, std::string& out);
  void control(uint8_t value, std::string& out) { command(com_port::kSetControl, &value, 1, out); }
  void send_line(int64_t now_us, std::string& out);
  void send_modem(std::string& out);
  void agreed_now(int64_t now_us, std::string& out);
  void negotiate(uint8_t verb, uint8_t opt, int64_t now_us, std::string& reply);
  void iac_command(uint8_t b);  // the byte after an IAC that is no data
  void subnegotiation(int64_t now_us, std::string& reply);
  void answer(uint8_t cmd, const uint8_t* value, size_t n, int64_t now_us, std::string& reply);
  void fall_back(bool already_two, std::string& out);
  uint8_t stop_value() const;

  LineParams m_want_line = line_params(2560, kLcrStopBits);
  uint8_t m_want_mcr = 0;

  std::array<Q, 256> m_us{};   // our side of each option (WILL)
  std::array<Q, 256> m_him{};  // the server's side (DO)
  bool m_agreed = false;
  bool m_refused = false;

  Rx m_rx = Rx::kData;
  uint8_t m_verb = 0;
  bool m_after_cr = false;
  std::string m_sb;
  bool m_sb_overflow = false;

  // What was sent; -1 (or 0 for the rate) when nothing yet.
  uint32_t m_sent_baud = 0;
  int m_sent_size = -1, m_sent_parity = -1, m_sent_stop = -1;
  int m_sent_rts = -1, m_sent_dtr = -1;
  std::array<int, 13> m_unacked{};  // commands sent and not yet answered, by number

  bool m_stop_pending = false;  // 1.5 stop bits sent, no answer yet
  int64_t m_stop_deadline_us = 0;
  std::array<int, 13> m_before_stop{};  // what was unanswered when 1.5 went out
  bool m_stop_fallback = false;

  uint32_t m_acked_baud = 0;
  bool m_has_modem_state = false;
  uint8_t m_modem_state = 0;
  uint8_t m_line_errors = 0;
  bool m_suspended = false;
};

}  // namespace zt
