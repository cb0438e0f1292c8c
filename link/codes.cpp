/*
 * Turns characters into line codes, and received Baudot codes back into characters. Each direction
 * has its own shift state in p.codes, so a received shift leaves the transmit shift alone.
 * Outgoing codes pass one by one through send_code to code_tap if set, else to transmit_code,
 * which may run terminal passes while it waits for the line.
 */
#include "link/codes.h"

#include "frame/program.h"
#include "link/serial.h"

namespace zt {

// The tables are joined by index, so moving an entry in one breaks both directions: index 4 ties
// 0x01 to E and 3. No entry is 0, which lets lookup return 0 for no match.
const uint8_t kBaudotCodes[26] = {
    0x03, 0x19, 0x0E, 0x09, 0x01, 0x0D, 0x1A, 0x14, 0x06, 0x0B, 0x0F, 0x12, 0x1C,  // A-M
    0x0C, 0x18, 0x16, 0x17, 0x0A, 0x05, 0x10, 0x07, 0x1E, 0x13, 0x1D, 0x15, 0x11,  // N-Z
};
const char kBaudotLetters[26] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M',
                                 'N', 'O', 'P', 'Q', 'R', 'S', 'T', 'U', 'V', 'W', 'X', 'Y', 'Z'};
const char kBaudotFigures[26] = {'-', '?', ':', '$', '3', '!', '&', '#', '8', '\'', '(', ')', '.',
                                 ',', '9', '0', '1', '4', '\a', '5', '7', ';', '2', '/', '6', '"'};

namespace {

void send_code(Program& p, uint8_t code) {
  if (p.codes.code_tap) p.codes.code_tap(code);
  else transmit_code(p, code);
}

// Returns the code of a character in one of the tables, or 0 when it has
// none there.
uint8_t lookup(const char* table, uint8_t ch) {
  for (int i = 0; i < 26; ++i)
    if (static_cast<uint8_t>(table[i]) == ch) return kBaudotCodes[i];
  return 0;
}

void shift_to(Program& p, bool figures) {
  if (figures) send_figs(p);
  else send_ltrs(p);
}

}  // namespace

uint8_t baudot_to_ascii(Program& p, uint8_t code) {
  switch (code) {
    case kBaudotLtrs: p.codes.rx_figures = false; return 0;
    case kBaudotFigs: p.codes.rx_figures = true; return 0;
    case kBaudotSpace: return ' ';
    case kBaudotCr: return '\r';
    case kBaudotLf: return '\n';
    case kBaudotBlank: return 0;
    default: break;
  }
  for (int i = 0; i < 26; ++i)
    if (kBaudotCodes[i] == code)
      return static_cast<uint8_t>(p.codes.rx_figures ? kBaudotFigures[i] : kBaudotLetters[i]);
  // The six function codes and these 26 fill all 32 five-bit values, so only a code of 0x20 or
  // more gets here.
  return '|';
}

void transmit_char(Program& p, uint8_t ch) {
  CodeState& c = p.codes;
  ch &= 0x7F;
  c.tx_char = ch;
  if (ch == 0 || ch == 0x1A) return;
  if (ch < 0x20 && ch != '\r' && ch != '\n' && ch != '\a') return;
  if (ch == '\r') c.cr_pending = true;
  if (ch == '\n') c.lf_pending = true;

  if (p.link.code != LineCode::Baudot) {
    // The pending line ends only matter to Baudot; they are cleared here too
    // so that a later switch of code does not find a stale CR.
    if (ch >= 0x20) c.cr_pending = c.lf_pending = false;
    send_code(p, ch);
    return;
  }

  uint8_t code = 0;
  if (ch <= 0x20) {
    if (ch == '\r') return send_code(p, kBaudotCr);
    if (ch == '\n') return send_code(p, kBaudotLf);
    if (ch == '\a') {
      if (!c.tx_figures) send_figs(p);
      return send_code(p, 0x05);
    }
    code = kBaudotSpace;
  } else {
    bool figures = ch <= 0x40;
    if (figures != c.tx_figures) shift_to(p, figures);
    code = figures ? lookup(kBaudotFigures, ch) : lookup(kBaudotLetters, ch);
  }
  // After a lone CR, 'A' completes the line as 08 08 1F 03; after CR LF the second CR is left out.
  // A space counts as figures here, so after CR LF it goes out as 1B 04 1F.
  if (c.cr_pending) {
    // The first character of a line always goes out after its shift code.
    if (!c.lf_pending) send_code(p, kBaudotCr);
    shift_to(p, ch <= 0x40);
    c.cr_pending = c.lf_pending = false;
  }
  if (code == 0) return;
  send_code(p, code);
  if (ch == '\'') send_code(p, 0x05);
  // Starting in letters, "1 2" goes out as 1B 17 04 1F 1B 13: the shift is sent again after the
  // space.
  if (ch == ' ' && c.tx_figures) send_ltrs(p);
}

void send_newline(Program& p) {
  if (p.link.code == LineCode::Baudot) {
    send_code(p, kBaudotCr);
    send_code(p, kBaudotCr);
    send_code(p, kBaudotLf);
    send_ltrs(p);
  } else {
    send_code(p, '\r');
    send_code(p, '\r');
    send_code(p, '\n');
  }
  // With nothing pending, the next character does not add a second CR and shift of its own.
  p.codes.cr_pending = p.codes.lf_pending = false;
}

void send_ltrs(Program& p) {
  send_code(p, kBaudotLtrs);
  p.codes.tx_figures = false;
}

void send_figs(Program& p) {
  send_code(p, kBaudotFigs);
  p.codes.tx_figures = true;
}

}  // namespace zt
