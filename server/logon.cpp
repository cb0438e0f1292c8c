#include "server/logon.h"

#include <strings.h>

#include <cctype>
#include <cstring>

#include "frame/program.h"
#include "link/serial.h"
#include "link/timers.h"
#include "server/prepared.h"
#include "server/sending.h"
#include "server/server.h"
#include "server/server_log.h"

namespace zt {

namespace {

const char* const kWelcome =
    "\r\nWELCOME TO " SV_OWN_CALL "'S VANT PIX SYSTEM\r\n\n" SV_WELCOME
    "TO LOG ON - ENTER 4 CR/LF'S (OR MORE)\r\n"
    "YOUR CALL THREE TIMES (SEPARATE EACH CALL WITH A SPACE) CR/LF\r\n"
    "NOTE:  QUICKLY BRING UP YOUR XMITTER, AFTER I TURN IT BACK.\r\n"
    "THE FORM: (4CR/LF'S)URCALL URCALL URCALL(CR/LF)\r\n\n"
    "DE " SV_OWN_CALL "\r\n";
const char* const kLoggedOn =
    "\r\nLOGGED ON " SV_STAMP SV_CALLER " DE " SV_OWN_CALL "\r\n\n"
    "TO RECEIVE COMMAND LIST - ENTER: (2CR/LF'S)//LIST(CR/LF)\r\n\n"
    "PLEASE ID YOUR STATION BEFORE EACH COMMAND\r\n\n"
    "DE " SV_OWN_CALL "\r\n\nNEXT?\r\n";
const char* const kInvalidCall =
    "\r\nUNABLE TO VERIFY YOUR CALL\r\n\nSEND CALL-UP CODE AGAIN\r\n\nDE " SV_OWN_CALL "\r\n";
const char* const kLoggedOff =
    "\r\nLOGGED OFF " SV_STAMP SV_CALLER " DE " SV_OWN_CALL "\r\n\n" SV_LOGOFF
    "BYE BYE\r\n\nRETURNING TO SEARCH (CALL-UP) MODE.\r\n\n"
    "SYSTEM CALL-UP:  " SV_CALLUP "\r\n\nDE " SV_OWN_CALL "\r\n";

constexpr int kLogonTicks = 540;    // about 30 seconds for the whole log-on
constexpr int kLineEnds = 4;        // line ends in a row that open it
constexpr int kCharLimit = 150;     // characters each of the first two phases takes
constexpr int kCallLine = 100;
constexpr size_t kWordLimit = 9;

// Verifies the caller. Departure: every phase ends with the exit flag and
// the 540-tick time-out, not the call line alone, so a caller who goes
// silent after the welcome never holds the server. Returns true when a
// call was accepted (shown, and counted as a user).
bool verify_caller(Program& p) {
  ServerState& s = p.server;
  s.caller[0] = 0;
  TickTimeout clock(p, kLogonTicks);
  auto stopped = [&] { return s.exit || clock.expired(); };

  // Line ends: four in a row, within 150 characters.
  for (int count = 0, run = 0; run < kLineEnds;) {
    if (stopped() || count >= kCharLimit) return false;
    uint8_t ch = server_poll(p);
    if (ch == 0) continue;
    ++count;
    run = ch == '\r' || ch == '\n' ? run + 1 : 0;
  }
  // Blanks and control characters before the call line.
  uint8_t first = 0;
  for (int count = 0; first == 0;) {
    if (stopped() || count >= kCharLimit) return false;
    uint8_t ch = server_poll(p);
    if (ch == 0) continue;
    ++count;
    if (ch > ' ') first = ch;
  }
  // The call line: a control character ends it, except while it is still
  // short (fewer than 13 characters and two blanks).
  char line[kCallLine + 1];
  int n = 0, blanks = 0;
  line[n++] = static_cast<char>(first);
  while (n < kCallLine) {
    if (stopped()) return false;
    uint8_t ch = server_poll(p);
    if (ch == 0) continue;
    if (ch < ' ') {
      if (n < 13 && blanks < 2) continue;
      break;
    }
    if (ch == ' ') ++blanks;
    line[n++] = static_cast<char>(ch);
  }
  line[n] = 0;

  std::string call = call_from_line(line);
  if (!call_acceptable(p, call)) return false;
  std::snprintf(s.caller, sizeof s.caller, "%s", call.c_str());
  show_current_user(p);
  ++s.users;
  show_user_count(p);
  return true;
}

}  // namespace

std::string call_from_line(const char* line) {
  std::string words[3];
  const char* c = line;
  for (std::string& w : words) {
    while (*c == ' ') ++c;
    const char* start = c;
    while (*c && *c != ' ') ++c;
    w.assign(start, std::min(static_cast<size_t>(c - start), kWordLimit));
  }
  std::string call;
  if (words[0] == words[1]) call = words[0];
  if (words[1] == words[2]) call = words[1];
  if (words[0] == words[2]) call = words[2];
  return call;
}

bool call_acceptable(const Program& p, const std::string& call) {
  bool digit = false;
  for (char c : call) digit = digit || std::isdigit(static_cast<unsigned char>(c));
  if (!digit) return false;
  return strcasecmp(call.c_str(), p.server.callup) != 0 && strcasecmp(call.c_str(), p.call_sign.c_str()) != 0;
}

void callup_search(Program& p) {
  ServerState& s = p.server;
  std::snprintf(s.callup, sizeof s.callup, "MOX%.*s", static_cast<int>(sizeof p.cfg.text.callup_code),
                p.cfg.text.callup_code);
  std::memset(s.window, 'X', kCallupWindow);
  s.window[kCallupWindow] = 0;
  clear_log_lines(p);
  for (;;) {
    if (s.exit) return;
    uint8_t ch = server_poll(p);
    if (ch == 0) continue;
    std::memmove(s.window, s.window + 1, kCallupWindow - 1);
    s.window[kCallupWindow - 1] = static_cast<char>(ch);
    if (std::strstr(s.window, s.callup)) break;
  }

  for (int i = 0; i < 3; ++i) settle_wait(p);
  send_reply(p, "  SENDING WELCOME MESSAGE  ", kWelcome);
  if (s.exit) return;
  if (verify_caller(p)) {
    send_reply(p, " SENDING LOGGED ON MESSAGE ", kLoggedOn);
    if (!s.exit) s.state = kServerLoggedOn;
  } else if (!s.exit) {
    send_reply(p, "  SENDING INVALID MESSAGE  ", kInvalidCall, 18);
  }
}

void send_logged_off(Program& p) { send_prepared(p, kLoggedOff); }

void end_session(Program& p) {
  ServerState& s = p.server;
  s.state = kServerSearching;
  s.caller[0] = 0;
  server_blank(p, 24, 25, 56);
  write_log(p);
  drop_pix(p);
}

void log_off(Program& p) {
  show_status(p, " SENDING EXIT VANTPIX MESSAGE ");
  key_transmitter(p);
  p.pix.fill_start = p.pix.fill_end = 0;
  p.buf.pix_length = 0;
  wait_ticks(p, 2 * 18);
  send_logged_off(p);
  blank_status(p);
  end_session(p);
  transmitter_off(p);
  settle_wait(p);
  clear_sent_row(p);
}

}  // namespace zt
