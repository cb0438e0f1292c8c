#include "server/sending.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "console/screen.h"
#include "frame/program.h"
#include "frame/receive.h"
#include "frame/status.h"
#include "link/codes.h"
#include "link/dosio.h"
#include "link/serial.h"
#include "link/timers.h"
#include "platform/keyboard.h"
#include "server/prepared.h"
#include "server/server_log.h"
#include "transmit/send_char.h"

namespace zt {

namespace {

constexpr uint8_t kCtrlR = 0x12;
constexpr int kStatusRow = 23;
constexpr int kStatusWidth = 30;
constexpr uint32_t kTicksPerDay = 0x1800B0;  // the BIOS count at midnight

bool sending_pix(const Program& p) { return p.term.tx_state == kTxPix || p.term.tx_state == kTxFill; }

void blank_row17(Program& p, const AttrSet& a) { fill_cells(p, 17, 1, 80, a.fg, a.bg, a.bright, a.blink, ' '); }

// A setting text and CR LF, unless the setting is empty or starts with a
// blank.
void send_setting_line(Program& p, const char* setting, size_t field) {
  size_t n = strnlen(setting, field);
  if (n == 0 || setting[0] == ' ') return;
  server_send_text(p, setting, static_cast<int>(n));
  server_send_text(p, "\r\n");
}

void send_number(Program& p, const char* format, long n) {
  char text[24];
  std::snprintf(text, sizeof text, format, n);
  server_send_text(p, text);
}

void send_placeholder(Program& p, uint8_t b) {
  ServerState& s = p.server;
  switch (b) {
    // Departure: only the stamp goes on the air ("LOGGED ON  05/14/26
    // 13:02:45 EDT - AB1CD DE ..."); "LOG ON" and "LOG OFF" are the log
    // records' words.
    case SV_STAMP[0]: server_send_text(p, stamp_line(p).c_str()); return;
    case SV_CALLER[0]: server_send_text(p, s.caller); return;
    case SV_COMMAND[0]: server_send_text(p, s.command); return;
    case SV_REQUEST[0]: server_send_text(p, s.request); return;
    case SV_FILL_START[0]: send_number(p, "%ld", p.pix.fill_start); return;
    case SV_FILL_END[0]: send_number(p, "%ld", p.pix.fill_end - 1); return;
    case SV_DISK[0]: server_send_text(p, s.disk); return;
    // Sizes and minutes right-aligned in eight places, as the message size.
    case SV_SIZE[0]: send_number(p, "%8ld", static_cast<long>(s.size)); return;
    case SV_MINUTES[0]: send_number(p, "%8ld", s.minutes); return;
    case SV_MESSAGE_SIZE[0]: send_number(p, "%8ld", s.message_size); return;
    case SV_OWN_CALL[0]: server_send_text(p, p.call_sign.c_str()); return;
    case SV_WELCOME[0]: send_setting_line(p, p.cfg.text.welcome, sizeof p.cfg.text.welcome); return;
    case SV_LOGOFF[0]: send_setting_line(p, p.cfg.text.logoff, sizeof p.cfg.text.logoff); return;
    case SV_CALLUP[0]: server_send_text(p, s.callup); return;
    default: server_emit(p, b); return;  // any other byte goes out as it is
  }
}

// Returns the next received character, shown and stored, or 0 (also while
// a transmission runs: it is discarded then, as the terminal's step does).
uint8_t take_received(Program& p) {
  uint8_t ch = read_received(p) & 0x7F;
  if (ch == 0 || p.term.tx_state != kTxReceive) return 0;
  receive_window_write(p, ch);
  return ch;
}

}  // namespace

// Letters go out in capitals in Baudot, which has no others (a file's
// lower case would be lost), as the pix sending loop does.
void server_emit(Program& p, uint8_t ch) {
  ticker_show(p, ch == '\r' ? kTickerCr : ch == '\n' ? kTickerLf : ch);
  transmit_char(p, baudot_case(p, ch));
  clock_update(p);
  server_key_check(p);
}

void server_send_text(Program& p, const char* text, int n) {
  for (int i = 0; (n < 0 || i < n) && text[i] && !p.server.exit; ++i) server_emit(p, static_cast<uint8_t>(text[i]));
}

void send_prepared(Program& p, const char* text) {
  ServerState& s = p.server;
  if (s.sending_pause) {
    settle_wait(p);
    settle_wait(p);
  }
  send_newline(p);
  blank_row17(p, p.disp.server);
  for (const char* t = text; *t && !s.exit; ++t) {
    uint8_t b = static_cast<uint8_t>(*t);
    if (b < 32 && b != '\r' && b != '\n') send_placeholder(p, b);
    else server_emit(p, b);
  }
  send_newline(p);
  blank_row17(p, p.disp.server);
  if (s.sending_pause) {
    settle_wait(p);
    settle_wait(p);
  }
}

void server_key_check(Program& p) {
  if (!key_waiting(p)) return;
  KeyPress k = read_key(p);
  ServerState& s = p.server;
  TermState& t = p.term;
  if (k.is_ext(scan::kAltC)) {
    // Departure: a count of five digits or more (10,000 callers and up)
    // is blanked whole, not only the first 14 cells.
    char count[16];
    int digits = std::snprintf(count, sizeof count, "%2d", s.users);
    s.users = 0;
    server_blank(p, 24, 1, std::max(14, 10 + digits));
  }
  if (k.is_ext(scan::kF10)) {
    if (s.exit) {
      error_tone(p);
    } else {
      refusal_tone(p);
      if (++s.f10_presses >= 3) s.exit = true;
    }
  } else {
    s.f10_presses = 0;
    s.exit = false;
  }
  bool stop_key = k.is_char(kCtrlR) || k.is_ext(scan::kF2);
  if (stop_key && sending_pix(p)) {
    if (t.return_request) {
      error_tone(p);
    } else {
      refusal_tone(p);
      if (++s.stop_presses >= 3) t.return_request = true;
    }
  } else if (!stop_key) {
    s.stop_presses = 0;
    t.return_request = false;
  }
  // Departure: the third F10 stops a pix or fill being sent as the third F2
  // does, and the mode then ends. The sending loop looks only at the
  // return request, so the operator's way out waited for the end of the
  // picture (hours for a large one at 45 baud).
  if (s.exit && sending_pix(p)) t.return_request = true;
}

uint8_t server_poll(Program& p) {
  clock_update(p);
  server_key_check(p);
  return take_received(p);
}

TickTimeout::TickTimeout(Program& p, int ticks) : m_p(p), m_ticks(ticks) {
  m_start = read();
  m_midnight = false;  // a midnight before the start does not count
}

// Departure: a time-out that midnight passes goes on counting across it
// (the tick count starts again at 0) instead of ending there, so that a
// caller calling up just before midnight is not refused for it.
bool TickTimeout::expired() {
  uint32_t now = read();
  uint32_t elapsed = m_midnight || now < m_start ? now + kTicksPerDay - m_start : now - m_start;
  return elapsed > static_cast<uint32_t>(m_ticks);
}

uint32_t TickTimeout::read() {
  bool midnight = false;
  uint32_t t = m_p.pf.clock.read_ticks(&midnight);
  m_midnight = m_midnight || midnight;
  return t;
}

void show_status(Program& p, const char* text) {
  int col = std::strlen(text) >= kStatusWidth ? 25 : 26;
  server_text(p, kStatusRow, col, text);
}

void blank_status(Program& p) { server_blank(p, kStatusRow, 25, kStatusWidth + 1); }

void server_text(Program& p, int row, int col, const char* text) {
  write_text(p, row, col, 0, 7, kNoIntensity, 0, text);
}

void server_blank(Program& p, int row, int col, int n) {
  const AttrSet& a = p.disp.server;
  fill_cells(p, row, col, n, a.fg, a.bg, a.bright, a.blink, ' ');
}

void key_transmitter(Program& p) {
  blank_row17(p, p.disp.server);
  transmitter_on(p);
}

void unkey_transmitter(Program& p) {
  transmitter_off(p);
  clear_sent_row(p);
}

void clear_sent_row(Program& p) { fill_cells(p, 17, 1, 80, 7, 0, 0, 0, ' '); }

void begin_reply(Program& p, const char* status, int ticks) {
  key_transmitter(p);
  show_status(p, status);
  wait_ticks(p, ticks);
}

void end_reply(Program& p) {
  unkey_transmitter(p);
  blank_status(p);
}

void send_reply(Program& p, const char* status, const char* text, int ticks) {
  begin_reply(p, status, ticks);
  send_prepared(p, text);
  end_reply(p);
}

void show_user_count(Program& p) {
  if (p.server.users <= 0) return;
  char count[16];
  std::snprintf(count, sizeof count, "%2d", p.server.users);
  server_text(p, 24, 1, "NR USERS: ");
  server_text(p, 24, 11, count);
}

void show_current_user(Program& p) {
  server_text(p, 24, 25, " CURRENT SYSTEM USER:         ");
  server_text(p, 24, 48, p.server.caller);
}

}  // namespace zt
