// The Telnet COM port option's client: negotiation, the commands, the
// server's answers and notifications, and the data's escaping.
#include "platform/telnet_com_port.h"

#include <cmath>

namespace zt {

using namespace telnet;
using namespace com_port;

namespace {

// Counts the option and command bytes too. A longer subnegotiation is flagged by receive() and
// then ignored whole, never acted on in part.
constexpr size_t kMaxSubnegotiation = 64;

// The COM port option is accepted in this direction alone: a server's WILL for it is answered
// DONT.
bool local_option(uint8_t opt) { return opt == kOptBinary || opt == kOptSuppressGoAhead || opt == kOptComPort; }
bool remote_option(uint8_t opt) { return opt == kOptBinary || opt == kOptSuppressGoAhead; }

void verb(std::string& out, uint8_t v, uint8_t opt) {
  out += static_cast<char>(kIac);
  out += static_cast<char>(v);
  out += static_cast<char>(opt);
}

}  // namespace

// Starts a connection afresh: the reset forgets negotiation, counts and half-read input. The
// wanted line and modem control are carried over, so that agreed_now() can send them once the
// server accepts the option.
std::string TelnetComPort::open(int64_t) {
  LineParams line = m_want_line;
  uint8_t mcr = m_want_mcr;
  *this = TelnetComPort();
  m_want_line = line;
  m_want_mcr = mcr;
  std::string out;
  // Marked as asked before the server answers, so that negotiate() takes its DO as consent and
  // does not send WILL again.
  m_us[kOptComPort] = Q::kWantYes;
  verb(out, kWill, kOptComPort);
  m_us[kOptBinary] = Q::kWantYes;
  verb(out, kWill, kOptBinary);
  m_him[kOptBinary] = Q::kWantYes;
  verb(out, kDo, kOptBinary);
  return out;
}

// Appends one whole subnegotiation. A value byte equal to IAC is doubled, or the server would take
// it for the start of a command: a rate of 255 goes out as 00 00 00 FF FF.
void TelnetComPort::command(uint8_t cmd, const uint8_t* value, size_t n, std::string& out) {
  out += static_cast<char>(kIac);
  out += static_cast<char>(kSb);
  out += static_cast<char>(kOptComPort);
  out += static_cast<char>(cmd);
  for (size_t i = 0; i < n; ++i) {
    if (value[i] == kIac) out += static_cast<char>(kIac);
    out += static_cast<char>(value[i]);
  }
  out += static_cast<char>(kIac);
  out += static_cast<char>(kSe);
  // answer() takes this down again, which is how answers are matched to what was sent.
  if (cmd < m_unacked.size()) ++m_unacked[cmd];
}

uint8_t TelnetComPort::stop_value() const {
  if (m_want_line.stop_bits <= 1.0) return kStopOne;
  if (m_want_line.stop_bits < 2.0 && !m_stop_fallback) return kStopOneAndHalf;
  return kStopTwo;
}

void TelnetComPort::send_line(int64_t now_us, std::string& out) {
  const LineParams& l = m_want_line;
  if (l.baud > 0) {
    // The option carries whole rates: 45.45 baud (divisor 2,560) is 45.
    auto baud = static_cast<uint32_t>(std::lround(l.baud));
    // Compared after rounding, so a change from 45.45 to 45.3 baud sends nothing. The rate goes
    // high byte first: 300 is 00 00 01 2C.
    if (baud != m_sent_baud) {
      uint8_t v[4] = {static_cast<uint8_t>(baud >> 24), static_cast<uint8_t>(baud >> 16),
                      static_cast<uint8_t>(baud >> 8), static_cast<uint8_t>(baud)};
      command(kSetBaudRate, v, 4, out);
      m_sent_baud = baud;
      // The old answer no longer limits paced_line().
      m_acked_baud = 0;
    }
  }
  if (l.data_bits != m_sent_size) {
    uint8_t v = static_cast<uint8_t>(l.data_bits);
    command(kSetDataSize, &v, 1, out);
    m_sent_size = l.data_bits;
  }
  int parity = l.parity ? kParityEven : kParityNone;  // even, as on a local port
  if (parity != m_sent_parity) {
    uint8_t v = static_cast<uint8_t>(parity);
    command(kSetParity, &v, 1, out);
    m_sent_parity = parity;
  }
  uint8_t stop = stop_value();
  if (stop != m_sent_stop) {
    if (stop == kStopOneAndHalf) {
      // Copied before command() counts the stop size itself; otherwise its own answer would pass
      // for an earlier one.
      m_before_stop = m_unacked;  // answers to these come first
      m_stop_pending = true;
      m_stop_deadline_us = now_us + kStopAnswerUs;
    } else {
      m_stop_pending = false;
    }
    command(kSetStopSize, &stop, 1, out);
    m_sent_stop = stop;
  }
}

// Sends changes only. From both down to both up gives DTR on, RTS on; the way back gives RTS off,
// DTR off.
void TelnetComPort::send_modem(std::string& out) {
  int rts = (m_want_mcr & kMcrRts) ? 1 : 0;
  int dtr = (m_want_mcr & kMcrDtr) ? 1 : 0;
  // RTS keys the transmitter: it goes up last and down first.
  if (rts != m_sent_rts && !rts) control(kControlRtsOff, out);
  if (dtr != m_sent_dtr) control(dtr ? kControlDtrOn : kControlDtrOff, out);
  if (rts != m_sent_rts && rts) control(kControlRtsOn, out);
  m_sent_rts = rts;
  m_sent_dtr = dtr;
}

// Brings the server's port to the wanted state. Both lines drop first and send_modem() comes last,
// so the transmitter is keyed only after the speed and format have been sent.
void TelnetComPort::agreed_now(int64_t now_us, std::string& out) {
  m_agreed = true;
  m_refused = false;
  // The server raised both lines when it opened its port.
  control(kControlRtsOff, out);
  control(kControlDtrOff, out);
  m_sent_rts = m_sent_dtr = 0;
  uint8_t purge = kPurgeBoth;
  command(kPurgeData, &purge, 1, out);
  send_line(now_us, out);
  control(kControlNoFlow, out);
  uint8_t line_mask = kLineStateMask, modem_mask = kModemStateMask;
  command(kSetLineStateMask, &line_mask, 1, out);
  command(kSetModemStateMask, &modem_mask, 1, out);
  send_modem(out);
}

// Before the option is agreed this only stores the line and returns nothing; agreed_now() sends it
// later.
std::string TelnetComPort::set_line(const LineParams& line, int64_t now_us) {
  m_want_line = line;
  std::string out;
  if (m_agreed) send_line(now_us, out);
  return out;
}

std::string TelnetComPort::set_modem_control(uint8_t mcr, int64_t) {
  m_want_mcr = mcr;
  std::string out;
  if (m_agreed) send_modem(out);
  return out;
}

std::string TelnetComPort::unkey() const {
  std::string out;
  if (!m_agreed) return out;
  TelnetComPort scratch;  // the commands' bytes alone; nothing here changes
  scratch.control(kControlRtsOff, out);
  scratch.control(kControlDtrOff, out);
  return out;
}

// FF goes out as FF FF. CR gets its NUL only while the outgoing side is not binary, since in
// binary that NUL would be data.
void TelnetComPort::data(uint8_t byte, std::string& out) const {
  out += static_cast<char>(byte);
  if (byte == kIac) {
    out += static_cast<char>(kIac);
  } else if (byte == '\r' && !binary_out()) {
    out += '\0';  // CR alone is CR NUL on a network virtual terminal
  }
}

// Errors from several notifications are gathered until this call, which also clears them.
uint8_t TelnetComPort::take_line_errors() {
  uint8_t e = m_line_errors;
  m_line_errors = 0;
  return e;
}

LineParams TelnetComPort::paced_line() const {
  // 2 stop bits sent for 1.5 are 1.5 on the far UART (5 data bits), as on
  // every 8250-type chip: the pace stays the line's.
  LineParams p = m_want_line;
  // Only a slower answer counts: 45 for a wanted 45.45 paces at 45, while an answer of 50 leaves
  // 45.45. Zero means no answer yet.
  if (m_acked_baud > 0 && m_acked_baud < p.baud) p.baud = m_acked_baud;
  return p;
}

// Replies only when the server's verb changes a settled state. A verb that answers a request of
// ours gets no reply, and neither does a repeat of an accepted option, so the two ends cannot
// acknowledge each other for ever.
void TelnetComPort::negotiate(uint8_t v, uint8_t opt, int64_t now_us, std::string& reply) {
  switch (v) {
    case kDo:
      if (!local_option(opt)) {
        verb(reply, kWont, opt);  // refused; it stays off
      } else if (m_us[opt] != Q::kYes) {
        if (m_us[opt] == Q::kNo) verb(reply, kWill, opt);
        m_us[opt] = Q::kYes;
        if (opt == kOptComPort) agreed_now(now_us, reply);
      }
      break;
    case kDont:
      if (m_us[opt] != Q::kNo) {
        if (m_us[opt] == Q::kYes) verb(reply, kWont, opt);
        m_us[opt] = Q::kNo;
        if (opt == kOptComPort) {
          m_agreed = false;
          m_refused = true;
          m_stop_pending = false;
        }
      }
      break;
    case kWill:
      if (!remote_option(opt)) {
        verb(reply, kDont, opt);  // an echo of what is sent is the last thing wanted
      } else if (m_him[opt] != Q::kYes) {
        if (m_him[opt] == Q::kNo) verb(reply, kDo, opt);
        m_him[opt] = Q::kYes;
      }
      break;
    case kWont:
      if (m_him[opt] != Q::kNo) {
        if (m_him[opt] == Q::kYes) verb(reply, kDont, opt);
        m_him[opt] = Q::kNo;
      }
      break;
  }
}

// Gives up 1.5 stop bits until the next open(): stop_value() answers two from here on. With
// already_two the server has chosen two by itself, so that is recorded and no command is sent.
void TelnetComPort::fall_back(bool already_two, std::string& out) {
  m_stop_pending = false;
  m_stop_fallback = true;
  if (m_sent_stop != kStopOneAndHalf) return;
  if (already_two) {
    m_sent_stop = kStopTwo;
    return;
  }
  uint8_t two = kStopTwo;
  command(kSetStopSize, &two, 1, out);
  m_sent_stop = kStopTwo;
}

void TelnetComPort::answer(uint8_t cmd, const uint8_t* value, size_t n, int64_t, std::string& reply) {
  switch (cmd) {
    case kServerBase + kNotifyLineState:
      if (n >= 1) m_line_errors |= value[0] & kLineStateMask;
      return;
    case kServerBase + kNotifyModemState:
      if (n >= 1) {
        m_modem_state = value[0];
        m_has_modem_state = true;
      }
      return;
    case kServerBase + kFlowControlSuspend:
      m_suspended = true;
      return;
    case kServerBase + kFlowControlResume:
      m_suspended = false;
      return;
    default:
      break;
  }
  if (cmd <= kServerBase || cmd >= kServerBase + m_unacked.size()) return;  // not an answer
  uint8_t of = static_cast<uint8_t>(cmd - kServerBase);
  // The check keeps an answer nobody asked for from taking the count below zero.
  if (m_unacked[of] > 0) --m_unacked[of];
  if (of == kSetBaudRate && n == 4)
    m_acked_baud = static_cast<uint32_t>(value[0]) << 24 | static_cast<uint32_t>(value[1]) << 16 |
                   static_cast<uint32_t>(value[2]) << 8 | value[3];
  if (!m_stop_pending) return;
  // Relies on answers coming in the order of the commands. If one baud rate was unanswered when
  // 1.5 was sent, its answer uses up the count; a second baud answer must then belong to a later
  // command, so the stop size was passed over.
  if (m_before_stop[of] > 0) {
    --m_before_stop[of];  // the answer to something sent before the stop size
  } else if (of == kSetStopSize) {
    if (n >= 1 && value[0] == kStopOneAndHalf) {
      m_stop_pending = false;
    } else {
      fall_back(n >= 1 && value[0] == kStopTwo, reply);
    }
  } else {
    fall_back(false, reply);  // a later command was answered; 1.5 never will be
  }
}

void TelnetComPort::subnegotiation(int64_t now_us, std::string& reply) {
  // The shortest usable content is the option byte and a command; the value may be empty, and
  // answer() checks its length.
  if (m_sb_overflow || m_sb.size() < 2 || static_cast<uint8_t>(m_sb[0]) != kOptComPort) return;
  const auto* v = reinterpret_cast<const uint8_t*>(m_sb.data());
  answer(v[1], v + 2, m_sb.size() - 2, now_us, reply);
}

void TelnetComPort::iac_command(uint8_t b) {
  switch (b) {
    case kWill:
    case kWont:
    case kDo:
    case kDont:
      // Kept in a member because the option byte may come only in the next receive() call.
      m_verb = b;
      m_rx = Rx::kOption;
      break;
    case kSb:
      m_sb.clear();
      m_sb_overflow = false;
      m_rx = Rx::kSb;
      break;
    default:
      m_rx = Rx::kData;  // NOP, DM, BRK, IP, AO, AYT, EC, EL, GA, a stray SE
      break;
  }
}

// Appends program data to data and protocol answers to reply. The state lives in members, so a
// sequence cut anywhere between two calls carries on correctly.
void TelnetComPort::receive(const uint8_t* bytes, size_t n, int64_t now_us, std::string& data, std::string& reply) {
  for (size_t i = 0; i < n; ++i) {
    uint8_t b = bytes[i];
    switch (m_rx) {
      case Rx::kData:
        if (b == kIac) {
          m_rx = Rx::kIac;
          break;
        }
        // 0D 00 41 is delivered as 0D 41, even when the NUL opens the next call; in binary all
        // three bytes pass.
        if (m_after_cr && b == 0 && !binary_in()) {
          m_after_cr = false;  // CR NUL is a CR
          break;
        }
        m_after_cr = b == '\r';
        data += static_cast<char>(b);
        break;
      case Rx::kIac:
        if (b == kIac) {
          m_after_cr = false;
          data += static_cast<char>(kIac);
          m_rx = Rx::kData;
        } else {
          iac_command(b);
        }
        break;
      case Rx::kOption:
        negotiate(m_verb, b, now_us, reply);
        m_rx = Rx::kData;
        break;
      case Rx::kSb:
        if (b == kIac) {
          m_rx = Rx::kSbIac;
        } else if (m_sb.size() < kMaxSubnegotiation) {
          m_sb += static_cast<char>(b);
        } else {
          m_sb_overflow = true;
        }
        break;
      case Rx::kSbIac:
        if (b == kIac) {
          // A doubled IAC is stored as one byte, so values reach answer() already unescaped.
          if (m_sb.size() < kMaxSubnegotiation) {
            m_sb += static_cast<char>(kIac);
          } else {
            m_sb_overflow = true;
          }
          m_rx = Rx::kSb;
        } else if (b == kSe) {
          subnegotiation(now_us, reply);
          m_rx = Rx::kData;
        } else {
          // A command inside a subnegotiation ends it unfinished.
          iac_command(b);
        }
        break;
    }
  }
}

// Covers a server that never answers the 1.5 stop bits. It must be called regularly, with the same
// clock as set_line() and receive(), because the deadline was set from their time.
std::string TelnetComPort::tick(int64_t now_us) {
  std::string out;
  if (m_stop_pending && now_us >= m_stop_deadline_us) fall_back(false, out);
  return out;
}

}  // namespace zt
