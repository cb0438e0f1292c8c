// The Morse identification: the element table built from the station's call
// sign, its keying on DTR, the banner on row 25, the nine-minute automatic
// identification and the one on demand.
#include "link/cwid.h"

#include <cctype>

#include "console/screen.h"
#include "frame/program.h"
#include "frame/status.h"
#include "link/dosio.h"
#include "link/serial.h"
#include "link/timers.h"

namespace zt {

namespace {

// Morse for A-Z, 0-9 and "/": '.' dot, '-' dash.
const char* morse_of(char c) {
  static const char* const kLetters[26] = {
      ".-",   "-...", "-.-.", "-..",  ".",    "..-.", "--.",  "....", "..",
      ".---", "-.-",  ".-..", "--",   "-.",   "---",  ".--.", "--.-", ".-.",
      "...",  "-",    "..-",  "...-", ".--",  "-..-", "-.--", "--.."};
  static const char* const kDigits[10] = {"-----", ".----", "..---", "...--", "....-",
                                          ".....", "-....", "--...", "---..", "----."};
  c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (c >= 'A' && c <= 'Z') return kLetters[c - 'A'];
  if (c >= '0' && c <= '9') return kDigits[c - '0'];
  if (c == '/') return "-..-.";
  return nullptr;
}

constexpr int kKeyUpTicks = 2;      // element gap before every dot and dash
constexpr int kDotTicks = 2;
constexpr int kDashTicks = 6;
constexpr int kLetterGapTicks = 4;
constexpr int kIdTimerMinutes = 9;

constexpr const char* kBanner =
    "  *****************************  SENDING  CW ID  *****************************  ";

}  // namespace

std::vector<uint8_t> cw_table_for(const char* call) {
  std::vector<uint8_t> table;
  for (const char* s = call; *s; ++s) {
    const char* code = morse_of(*s);
    if (!code) continue;
    if (!table.empty()) table.push_back(kCwLetterGap);
    for (const char* e = code; *e; ++e) table.push_back(*e == '.' ? kCwDot : kCwDash);
  }
  table.push_back(kCwEnd);
  return table;
}

int cw_table_ticks(const std::vector<uint8_t>& table) {
  int ticks = 0;
  for (uint8_t b : table) {
    if (b == kCwEnd) break;
    if (b == kCwDot) ticks += kKeyUpTicks + kDotTicks;
    else if (b == kCwDash) ticks += kKeyUpTicks + kDashTicks;
    else ticks += kLetterGapTicks;
  }
  return ticks;
}

void build_cw_table(Program& p) { p.cw.table = cw_table_for(p.call_sign.c_str()); }

void send_identification(Program& p) {
  for (uint8_t b : p.cw.table) {
    if (b == kCwEnd) break;
    if (b == kCwDot || b == kCwDash) {
      wait_ticks(p, kKeyUpTicks);
      flip_dtr(p);  // key down
      wait_ticks(p, b == kCwDot ? kDotTicks : kDashTicks);
      flip_dtr(p);  // key up
    } else {
      wait_ticks(p, kLetterGapTicks);
    }
  }
  start_minute_timer(p, p.tim.id_timer, kIdTimerMinutes);
}

void show_cw_banner(Program& p) {
  if (p.disp.colour) write_text(p, 25, 1, 7, 6, 1, 1, kBanner);
  else write_text(p, 25, 1, 0, 7, kNoIntensity, 1, kBanner);
  p.cw.banner_showing = true;
}

void remove_cw_banner(Program& p) {
  if (p.term.server_on) {
    const AttrSet& s = p.disp.server;
    fill_cells(p, 25, 1, 80, s.fg, s.bg, s.bright, s.blink, ' ');
  } else {
    draw_function_key_line(p);
  }
  p.cw.banner_showing = false;
  // Row 25 no longer shows a station-ID request that stood there before
  // the banner, so the shift keys may redraw it again.
  p.term.id_request_showing = false;
}

void identify_now(Program& p) {
  bool pix = p.term.tx_state == kTxPix || p.term.tx_state == kTxFill;
  show_cw_banner(p);
  if (pix) five_second_wait(p);
  else settle_wait(p);
  send_identification(p);
  if (pix) five_second_wait(p);
  else settle_wait(p);
  remove_cw_banner(p);
}

void identify_if_due(Program& p) {
  // A timer that was never started (limit 0) is not due: only a transmission
  // starts it.
  if (p.tim.id_timer.limit == 0) return;
  if (!minute_timer_expired(p, p.tim.id_timer)) return;
  identify_now(p);
}

void identify_on_demand(Program& p) {
  int s = p.term.tx_state;
  bool typing = p.term.kbd_state == kKbdType && (s == kTxType || s == kTxBreak || s == kTxPort);
  const TypeText* t = p.buf.entry.text;
  if (typing && t && t->pending_words == 0) {
    show_cw_banner(p);
    send_identification(p);
    remove_cw_banner(p);
  } else {
    refusal_tone(p);
  }
  flush_keys(p);
}

}  // namespace zt
