// One sent character's road from the keyboard side to the line, and the
// line-break rule every keyboard-side sender shares.
#include "transmit/send_char.h"

#include <cstring>

#include "console/screen.h"
#include "frame/buffers.h"
#include "frame/program.h"
#include "frame/receive.h"
#include "link/codes.h"
#include "link/cwid.h"

namespace zt {

// Carries sent characters to the line while keeping the ticker, the sent ring, the call-sign
// window and the echo in step. send_printable applies the line-break rule and then hands the
// character to emit_char, which takes it through all of these. The transmit column is not touched
// by emit_char, so whoever calls it directly has to keep p.tx.column right.
void ticker_show(Program& p, uint8_t glyph) {
  shift_sent_row(p);
  const AttrSet& a = p.disp.type;
  fill_cells(p, 17, 80, 1, a.fg, a.bg, a.bright, a.blink, glyph);
}

void ticker_cr_lfs(Program& p, int n) {
  ticker_show(p, kTickerCr);
  for (int i = 0; i < n; ++i) ticker_show(p, kTickerLf);
}

void send_cr_lfs(Program& p, int n) {
  transmit_char(p, '\r');
  for (int i = 0; i < n; ++i) transmit_char(p, '\n');
}

void send_cr_lfs_shown(Program& p, int n) {
  ticker_show(p, kTickerCr);
  transmit_char(p, '\r');
  for (int i = 0; i < n; ++i) {
    ticker_show(p, kTickerLf);
    transmit_char(p, '\n');
  }
}

void echo_sent(Program& p, uint8_t ch) {
  if (p.cfg.working.echo == 1) receive_window_write(p, ch);
}

void count_sent(Program& p, uint8_t ch) {
  TxState& t = p.tx;
  // Skipping these three lets a call sign split by a line break, with its hyphen, CR and LF, still
  // match.
  if (ch != '-' && ch != '\r' && ch != '\n') {
    if (ch >= 'a' && ch <= 'z') ch = static_cast<uint8_t>(ch - 32);
    if (t.window_len == kCallWindow) {
      std::memmove(t.window, t.window + 1, kCallWindow - 1);
      --t.window_len;
    }
    // A full window has just lost its oldest character, so the index stays below kCallWindow; the
    // zero after it needs one byte more.
    t.window[t.window_len++] = static_cast<char>(ch);
    t.window[t.window_len] = 0;
  }
  const std::string& call = p.call_sign;
  size_t n = call.size();
  // The window holds capitals, so call_sign must be in capitals to match.
  bool match = n > 0 && n <= static_cast<size_t>(t.window_len) &&
               std::memcmp(t.window + t.window_len - n, call.data(), n) == 0;
  if (match) t.callsign_counter = 0;
  else if (++t.callsign_counter >= 64000) t.callsign_counter = 501;
}

void emit_char(Program& p, uint8_t ch) {
  uint8_t glyph = ch == '\r' ? kTickerCr : ch == '\n' ? kTickerLf : ch;
  ticker_show(p, glyph);
  transmit_char(p, ch);
  store_sent(p, ch);
  count_sent(p, ch);
  echo_sent(p, ch);
}

uint8_t baudot_case(const Program& p, uint8_t ch) {
  if (p.link.code == LineCode::Baudot && ch >= 'a' && ch <= 'z') return static_cast<uint8_t>(ch - 32);
  return ch;
}

bool break_line_if_needed(Program& p, uint8_t ch) {
  int c = p.tx.column;
  bool space = ch == ' ';
  if (!((c > 65 && space) || (c > 71 && ch != '-' && ch != '.') || c > 72)) return false;
  // A letter at column 72 gets a hyphen and moves to the next line; a "-" there is still sent, and
  // whatever comes at column 73 breaks without a hyphen.
  if (c <= 72 && !space) emit_char(p, '-');
  emit_char(p, '\r');
  identify_if_due(p);
  emit_char(p, '\n');
  p.tx.column = 1;
  return space;
}

bool send_printable(Program& p, uint8_t ch) {
  if (break_line_if_needed(p, ch)) return false;
  ++p.tx.column;
  emit_char(p, ch);
  return true;
}

void send_opening_newline(Program& p) {
  send_newline(p);
  echo_sent(p, '\r');
  echo_sent(p, '\n');
  ticker_cr_lfs(p, 1);
  p.tx.column = 1;
}

}  // namespace zt
