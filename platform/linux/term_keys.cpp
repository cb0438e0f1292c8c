#include "platform/linux/term_keys.h"

#include <cstring>

#include "platform/cp437.h"
#include "platform/keyboard.h"

namespace zt {

namespace {

// The keys whose SS3 and CSI forms end in the same letter: the arrows,
// Home, End and F1-F4. Returns false for any other final byte.
bool final_letter_key(char c, KeyName* name) {
  switch (c) {
    case 'A': *name = KeyName::Up; return true;
    case 'B': *name = KeyName::Down; return true;
    case 'C': *name = KeyName::Right; return true;
    case 'D': *name = KeyName::Left; return true;
    case 'H': *name = KeyName::Home; return true;
    case 'F': *name = KeyName::End; return true;
    case 'P': *name = KeyName::F1; return true;
    case 'Q': *name = KeyName::F2; return true;
    case 'R': *name = KeyName::F3; return true;
    case 'S': *name = KeyName::F4; return true;
    default: return false;
  }
}

// The US keyboard: each printable ASCII character, the scan code of its key
// and whether Shift is part of it.
constexpr char kUnshifted[] = "`1234567890-=[]\\;',./";
constexpr char kShifted[] = "~!@#$%^&*()_+{}|:\"<>?";
constexpr uint8_t kPunctScan[] = {0x29, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B,
                                  0x0C, 0x0D, 0x1A, 0x1B, 0x2B, 0x27, 0x28, 0x33, 0x34, 0x35};

// Returns the scan code of the key that types ASCII character c (0 if none).
uint8_t key_scan(char c) {
  if (c == ' ') return 0x39;
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return scan_code_of(c);
  for (size_t i = 0; i < sizeof kPunctScan; ++i)
    if (kUnshifted[i] == c || kShifted[i] == c) return kPunctScan[i];
  if (c >= '0' && c <= '9') return scan_code_of(c);
  return 0;
}

// Returns c as typed with Shift held.
char shifted(char c) {
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 32);
  const char* p = std::strchr(kUnshifted, c);
  return (c && p) ? kShifted[p - kUnshifted] : c;
}

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Extended keys: scan codes plain, with Shift, Ctrl and Alt (character 0),
// in KeyName order from F1.
struct NamedScan {
  uint8_t plain, shift, ctrl, alt;
};
constexpr NamedScan kNamed[] = {
    {0x3B, 0x54, 0x5E, 0x68}, {0x3C, 0x55, 0x5F, 0x69}, {0x3D, 0x56, 0x60, 0x6A},  // F1-F3
    {0x3E, 0x57, 0x61, 0x6B}, {0x3F, 0x58, 0x62, 0x6C}, {0x40, 0x59, 0x63, 0x6D},  // F4-F6
    {0x41, 0x5A, 0x64, 0x6E}, {0x42, 0x5B, 0x65, 0x6F}, {0x43, 0x5C, 0x66, 0x70},  // F7-F9
    {0x44, 0x5D, 0x67, 0x71}, {0x85, 0x87, 0x89, 0x8B}, {0x86, 0x88, 0x8A, 0x8C},  // F10-F12
    {0x48, 0x48, 0x8D, 0x98}, {0x50, 0x50, 0x91, 0xA0},                            // Up Down
    {0x4B, 0x4B, 0x73, 0x9B}, {0x4D, 0x4D, 0x74, 0x9D},                            // Left Right
    {0x47, 0x47, 0x77, 0x97}, {0x4F, 0x4F, 0x75, 0x9F},                            // Home End
    {0x49, 0x49, 0x84, 0x99}, {0x51, 0x51, 0x76, 0xA1},                            // PgUp PgDn
    {0x52, 0x52, 0x92, 0xA2}, {0x53, 0x53, 0x93, 0xA3},                            // Ins Del
};

// Held modifier keys (KeyDecoder::m_held_keys) and their BIOS shift bits.
constexpr uint8_t kHeldLeftShift = 0x01, kHeldRightShift = 0x02, kHeldLeftCtrl = 0x04,
                  kHeldRightCtrl = 0x08, kHeldLeftAlt = 0x10, kHeldRightAlt = 0x20;
constexpr uint8_t kHeldShiftGroup = kHeldLeftShift | kHeldRightShift;
constexpr uint8_t kHeldCtrlGroup = kHeldLeftCtrl | kHeldRightCtrl;
constexpr uint8_t kHeldAltGroup = kHeldLeftAlt | kHeldRightAlt;

// Kitty protocol key codes (Unicode private use area).
constexpr long kKittyLeftShift = 57441, kKittyLeftCtrl = 57442, kKittyLeftAlt = 57443,
               kKittyRightShift = 57447, kKittyRightCtrl = 57448, kKittyRightAlt = 57449;
constexpr long kKittyKp0 = 57399, kKittyKpEnter = 57414, kKittyKpLeft = 57417;
constexpr long kKittyPrivateFirst = 57344, kKittyPrivateLast = 63743;

// Kitty modifier bits beyond Shift, Alt and Ctrl.
constexpr uint8_t kModSuper = 0x08, kModHyper = 0x10, kModMeta = 0x20;

constexpr int kEventRelease = 3;

// Returns the key a C0 control byte (or DEL) stands for.
Key control_key(uint8_t b) {
  switch (b) {
    case 0x08:
    case 0x7F: return Key{KeyName::Backspace, 0, 0};
    case 0x09: return Key{KeyName::Tab, 0, 0};
    case 0x0D: return Key{KeyName::Enter, 0, 0};
    case 0x1B: return Key{KeyName::Esc, 0, 0};
    case 0x00: return Key{KeyName::Char, '@', kModCtrl};
    case 0x1C: return Key{KeyName::Char, '\\', kModCtrl};
    case 0x1D: return Key{KeyName::Char, ']', kModCtrl};
    case 0x1E: return Key{KeyName::Char, '^', kModCtrl};
    case 0x1F: return Key{KeyName::Char, '_', kModCtrl};
    default: return Key{KeyName::Char, static_cast<char32_t>('a' + b - 1), kModCtrl};
  }
}

// Returns the key typed with Alt whose 7-bit code is c (sent as ESC c, or
// as c with the eighth bit set).
Key alt_key(uint8_t c) {
  Key k = (c < 0x20 || c == 0x7F) ? control_key(c) : Key{KeyName::Char, c, 0};
  k.mods |= kModAlt;
  return k;
}

// Turns a terminal modifier number (1 + bits) into Shift/Alt/Ctrl bits;
// returns false for Super or Hyper, which the PC keyboard does not have.
bool modifier_bits(long number, uint8_t* mods) {
  if (number < 1) number = 1;
  long bits = (number - 1) & 0x3F;  // 64 Caps Lock and 128 Num Lock are states, not keys
  if (bits & (kModSuper | kModHyper)) return false;
  uint8_t m = static_cast<uint8_t>(bits & (kModShift | kModAlt | kModCtrl));
  if (bits & kModMeta) m |= kModAlt;
  *mods = m;
  return true;
}

// Splits "a:b;c;d:e" into fields of numbers (-1 for an empty number).
std::vector<std::vector<long>> split_params(std::string_view s) {
  std::vector<std::vector<long>> fields(1, std::vector<long>(1, -1));
  for (char c : s) {
    if (c == ';') {
      fields.emplace_back(1, -1);
    } else if (c == ':') {
      fields.back().push_back(-1);
    } else if (c >= '0' && c <= '9') {
      long& v = fields.back().back();
      if (v < 0) v = 0;
      if (v < 10000000) v = v * 10 + (c - '0');
    }
  }
  return fields;
}

long field(const std::vector<std::vector<long>>& f, size_t i, size_t j = 0) {
  return (i < f.size() && j < f[i].size()) ? f[i][j] : -1;
}

}  // namespace

uint16_t bios_word(const Key& key) {
  const uint8_t m = key.mods;
  if (key.name != KeyName::Char) {
    auto w = [](uint8_t scan, uint8_t ch) { return static_cast<uint16_t>(scan << 8 | ch); };
    switch (key.name) {
      case KeyName::Enter:
        return (m & kModAlt) ? w(0x1C, 0) : (m & kModCtrl) ? w(0x1C, 0x0A) : w(0x1C, 0x0D);
      case KeyName::Tab:
        return (m & kModAlt) ? 0xA500 : (m & kModCtrl) ? 0x9400 : (m & kModShift) ? 0x0F00 : 0x0F09;
      case KeyName::Backspace:
        return (m & kModAlt) ? 0x0E00 : (m & kModCtrl) ? 0x0E7F : 0x0E08;
      case KeyName::Esc:
        return (m & kModAlt) ? 0x0100 : 0x011B;
      default: {
        const NamedScan& n = kNamed[static_cast<int>(key.name) - static_cast<int>(KeyName::F1)];
        uint8_t scan = (m & kModAlt) ? n.alt : (m & kModCtrl) ? n.ctrl : (m & kModShift) ? n.shift : n.plain;
        return w(scan, 0);
      }
    }
  }
  char32_t u = key.ch;
  if (u >= 0x80) {
    uint8_t c = unicode_to_cp437(u);
    return (c == '?' || c < 0x20) ? 0 : c;  // no CP437 character for it: no key
  }
  if (u < 0x20 || u == 0x7F) return 0;
  char c = static_cast<char>(u);
  if (m & kModShift) c = shifted(c);
  uint8_t scan = key_scan(c);
  if (!scan) return 0;
  if (m & kModAlt) {
    if (scan >= 0x02 && scan <= 0x0D) return static_cast<uint16_t>((0x78 + scan - 0x02) << 8);  // Alt-1..Alt-=
    if (scan == 0x39) return 0x3920;
    return static_cast<uint16_t>(scan << 8);
  }
  if (m & kModCtrl) {
    if (is_letter(c)) return static_cast<uint16_t>(scan << 8 | ((c & 0x1F)));
    switch (scan) {
      case 0x03: return 0x0300;  // Ctrl-2 / Ctrl-@
      case 0x07: return 0x071E;  // Ctrl-6 / Ctrl-^
      case 0x0C: return 0x0C1F;  // Ctrl-- / Ctrl-_
      case 0x1A: return 0x1A1B;  // Ctrl-[
      case 0x1B: return 0x1B1D;  // Ctrl-]
      case 0x2B: return 0x2B1C;  // Ctrl-backslash
      case 0x39: return 0x3920;  // Ctrl-Space
      default: return 0;
    }
  }
  return static_cast<uint16_t>(scan << 8 | static_cast<uint8_t>(c));
}

uint8_t KeyDecoder::held() const {
  uint8_t b = 0;
  if (m_held_keys & kHeldLeftShift) b |= kShiftLeft;
  if (m_held_keys & kHeldRightShift) b |= kShiftRight;
  if (m_held_keys & kHeldCtrlGroup) b |= kShiftCtrl;
  if (m_held_keys & kHeldAltGroup) b |= kShiftAlt;
  return b;
}

void KeyDecoder::feed(std::string_view bytes, int64_t now_us, std::vector<InputEvent>& out) {
  // Bytes that waited longer than the time-out belong to nothing new.
  if (!m_pending.empty() && now_us - m_last_us >= kEscTimeoutUs) expire(now_us, out);
  m_pending.append(bytes);
  m_last_us = now_us;
  size_t pos = 0;
  while (pos < m_pending.size()) {
    if (parse_one(pos, false, out) == Parse::NeedMore) break;
  }
  m_pending.erase(0, pos);
}

void KeyDecoder::expire(int64_t now_us, std::vector<InputEvent>& out) {
  if (m_pending.empty() || now_us - m_last_us < kEscTimeoutUs) return;
  size_t pos = 0;
  while (pos < m_pending.size()) parse_one(pos, true, out);
  m_pending.clear();
}

void KeyDecoder::emit_key(const Key& key, std::vector<InputEvent>& out) {
  uint16_t w = bios_word(key);
  if (w) out.push_back(InputEvent{InputEvent::Kind::Key, w, 0, 0});
}

KeyDecoder::Parse KeyDecoder::parse_one(size_t& pos, bool final, std::vector<InputEvent>& out) {
  const std::string& s = m_pending;
  const uint8_t b = static_cast<uint8_t>(s[pos]);
  const size_t left = s.size() - pos;

  if (m_skipping) {
    // Inside an over-long sequence: its parameters and its final byte go.
    if (b >= 0x20 && b <= 0x7E) {
      pos += 1;
      if (b >= 0x40) m_skipping = false;
      return Parse::Done;
    }
    m_skipping = false;
  }

  if (b == 0x1B) {
    if (left < 2) {
      if (!final) return Parse::NeedMore;
      emit_key(Key{KeyName::Esc, 0, 0}, out);
      pos += 1;
      return Parse::Done;
    }
    const uint8_t n = static_cast<uint8_t>(s[pos + 1]);
    if (n == '[' || n == 'O') {
      if (left < 3) {
        if (!final) return Parse::NeedMore;
        emit_key(Key{KeyName::Char, n, kModAlt}, out);  // Alt-[ or Alt-O typed alone
        pos += 2;
        return Parse::Done;
      }
      size_t p = pos + 2;
      Parse r = n == '[' ? parse_csi(pos, p, final, 0, out) : parse_ss3(pos, p, final, 0, out);
      if (r == Parse::NeedMore) return r;
      pos = p;
      return Parse::Done;
    }
    if (n == 0x1B) {
      // ESC ESC [ ... is Alt with a special key (rxvt-style); ESC ESC
      // otherwise is Esc pressed twice.
      if (left < 3) {
        if (!final) return Parse::NeedMore;
        emit_key(Key{KeyName::Esc, 0, 0}, out);
        pos += 1;
        return Parse::Done;
      }
      const uint8_t n2 = static_cast<uint8_t>(s[pos + 2]);
      if ((n2 == '[' || n2 == 'O') && left >= 4) {
        size_t p = pos + 3;
        Parse r = n2 == '[' ? parse_csi(pos, p, final, kModAlt, out) : parse_ss3(pos, p, final, kModAlt, out);
        if (r == Parse::NeedMore) return r;
        pos = p;
        return Parse::Done;
      }
      if ((n2 == '[' || n2 == 'O') && !final) return Parse::NeedMore;
      emit_key(Key{KeyName::Esc, 0, 0}, out);
      pos += 1;
      return Parse::Done;
    }
    if (n == ']' && m_palette_reply_expected) {
      bool need_more = false;
      if (parse_osc(pos, out, &need_more)) return Parse::Done;
      if (need_more && !final) return Parse::NeedMore;
      // No whole string: Alt-] and what follows, as without a query.
    }
    if (n < 0x80) {
      emit_key(alt_key(n), out);
      pos += 2;
      return Parse::Done;
    }
    emit_key(Key{KeyName::Esc, 0, 0}, out);  // ESC then a non-ASCII character
    pos += 1;
    return Parse::Done;
  }

  if (b < 0x20 || b == 0x7F) {
    emit_key(control_key(b), out);
    pos += 1;
    return Parse::Done;
  }
  if (b < 0x80) {
    emit_key(Key{KeyName::Char, b, 0}, out);
    pos += 1;
    return Parse::Done;
  }
  return parse_high(pos, final, out);
}

// A byte with the eighth bit set at pos: a UTF-8 character, or (when 8-bit
// Alt is on) a key with Alt as such a terminal sends it.
KeyDecoder::Parse KeyDecoder::parse_high(size_t& pos, bool final, std::vector<InputEvent>& out) {
  const std::string& s = m_pending;
  const uint8_t b = static_cast<uint8_t>(s[pos]);
  const size_t left = s.size() - pos;
  // A byte that begins no whole UTF-8 character: with 8-bit Alt on, the
  // raw form of a key with Alt; otherwise it goes, with the `length` bytes
  // of the broken character it begins. Raw keys that happen to form a
  // character (Alt-A, Alt-1, Alt-1 in one read) are that character: they
  // are told apart a key at a time.
  auto not_utf8 = [&](size_t length) {
    if (eight_bit_alt()) {
      emit_key(alt_key(b & 0x7F), out);
      length = 1;
    }
    pos += length;
    return Parse::Done;
  };
  size_t len = (b >= 0xC2 && b <= 0xDF) ? 2 : (b >= 0xE0 && b <= 0xEF) ? 3 : (b >= 0xF0 && b <= 0xF4) ? 4 : 0;
  if (len == 0) return not_utf8(1);  // not a lead byte
  char32_t u = b & (0x3F >> (len - 1));
  for (size_t k = 1; k < len; ++k) {
    if (k >= left) {
      if (!final) return Parse::NeedMore;
      return not_utf8(left);  // cut short
    }
    uint8_t c = static_cast<uint8_t>(s[pos + k]);
    if ((c & 0xC0) != 0x80) return not_utf8(k);  // broken up to the byte that broke it
    u = (u << 6) | (c & 0x3F);
  }
  pos += len;
  if (eight_bit_alt() && u <= 0xFF) emit_key(alt_key(static_cast<uint8_t>(u & 0x7F)), out);
  else emit_key(Key{KeyName::Char, u, 0}, out);
  return Parse::Done;
}

// An operating system command string at pos, ended by BEL or by ST (ESC
// and a backslash): the reply to a palette query, "4;N;rgb:RRRR/GGGG/BBBB",
// is palette entry N; any other whole string goes too. Returns whether a
// whole string was there (pos is then past it); *need_more when it may
// still come whole.
bool KeyDecoder::parse_osc(size_t& pos, std::vector<InputEvent>& out, bool* need_more) {
  const std::string& s = m_pending;
  for (size_t j = pos + 2; j < s.size(); ++j) {
    if (j - pos > kMaxSequence) return false;
    const uint8_t c = static_cast<uint8_t>(s[j]);
    size_t end = 0;
    if (c == 0x07) {
      end = j + 1;
    } else if (c == 0x1B) {
      if (j + 1 >= s.size()) break;
      if (s[j + 1] != '\\') return false;
      end = j + 2;
    } else if (c < 0x20) {
      return false;  // no string holds it: these are keys
    } else {
      continue;
    }
    const std::string_view body = std::string_view(s).substr(pos + 2, j - pos - 2);
    const size_t colour = body.find(';', 2);
    if (body.rfind("4;", 0) == 0 && colour != std::string_view::npos) {
      const long index = field(split_params(body.substr(2, colour - 2)), 0);
      if (index >= 0 && index <= 255)
        out.push_back(InputEvent{InputEvent::Kind::PaletteColour, 0, 0, static_cast<int>(index)});
    }
    pos = end;
    return true;
  }
  *need_more = s.size() - pos <= kMaxSequence;
  return false;
}

// pos points after "ESC [". On Done, pos is set past what was used.
KeyDecoder::Parse KeyDecoder::parse_csi(size_t start, size_t& pos, bool final, uint8_t extra_mods,
                                        std::vector<InputEvent>& out) {
  const std::string& s = m_pending;
  size_t i = pos;
  if (s[i] == '[') {
    // Linux console: ESC [ [ A .. ESC [ [ E are F1 to F5.
    if (i + 1 >= s.size()) {
      if (!final) return Parse::NeedMore;
      pos = s.size();
      return Parse::Done;
    }
    uint8_t c = static_cast<uint8_t>(s[i + 1]);
    if (c >= 'A' && c <= 'E') {
      emit_key(Key{static_cast<KeyName>(static_cast<int>(KeyName::F1) + (c - 'A')), 0, extra_mods}, out);
      pos = i + 2;
    } else {
      pos = (c >= 0x40 && c <= 0x7E) ? i + 2 : i + 1;  // dropped whole
    }
    return Parse::Done;
  }
  size_t param_end = i;
  bool intermediates = false;
  for (size_t j = i; j < s.size(); ++j) {
    uint8_t c = static_cast<uint8_t>(s[j]);
    if (j - start > kMaxSequence) {
      pos = j;  // far too long: dropped, and the rest of it after it
      m_skipping = true;
      return Parse::Done;
    }
    if (c >= 0x30 && c <= 0x3F && !intermediates) {
      param_end = j + 1;
    } else if (c >= 0x20 && c <= 0x2F) {
      intermediates = true;
    } else if (c >= 0x40 && c <= 0x7E) {
      if (c == 'M' && j == i) {
        // The old form of a mouse report: three bytes follow.
        if (j + 3 >= s.size()) {
          if (!final) return Parse::NeedMore;
          pos = s.size();
          return Parse::Done;
        }
        MouseReport m = parse_x10_mouse(static_cast<uint8_t>(s[j + 1]), static_cast<uint8_t>(s[j + 2]),
                                        static_cast<uint8_t>(s[j + 3]));
        out.push_back(InputEvent{InputEvent::Kind::Mouse, 0, 0, 0, m});
        pos = j + 4;
        return Parse::Done;
      }
      pos = j + 1;
      std::string_view params = std::string_view(s).substr(i, param_end - i);
      if (!intermediates) csi_event(params, static_cast<char>(c), extra_mods, out);
      else if (c == 'y' && std::string_view(s).substr(param_end, j - param_end) == "$") mode_report(params);
      return Parse::Done;
    } else {
      pos = j;  // a byte that cannot be inside a sequence: what came before is dropped
      return Parse::Done;
    }
  }
  if (!final) return Parse::NeedMore;
  pos = s.size();
  return Parse::Done;
}

// pos points after "ESC O".
KeyDecoder::Parse KeyDecoder::parse_ss3(size_t start, size_t& pos, bool final, uint8_t extra_mods,
                                        std::vector<InputEvent>& out) {
  (void)start;
  const std::string& s = m_pending;
  for (size_t j = pos; j < s.size(); ++j) {
    uint8_t c = static_cast<uint8_t>(s[j]);
    if (c >= 0x30 && c <= 0x3F && j - pos < 8) continue;
    if (c < 0x40 || c > 0x7E) {
      pos = j;
      return Parse::Done;
    }
    auto f = split_params(std::string_view(s).substr(pos, j - pos));
    long modnum = f.back()[0];  // ESC O 5 P and ESC O 1;5 P: the modifier is last
    pos = j + 1;
    uint8_t mods = 0;
    if (!modifier_bits(modnum, &mods)) return Parse::Done;
    mods |= extra_mods;
    KeyName name;
    if (final_letter_key(c, &name)) {
      emit_key(Key{name, 0, mods}, out);
      return Parse::Done;
    }
    switch (c) {
      case 'M': name = KeyName::Enter; break;
      default: {
        // Application keypad: ESC O j .. ESC O y and ESC O X.
        static const char kKeypad[] = "*+,-./0123456789";
        if (c >= 'j' && c <= 'y') emit_key(Key{KeyName::Char, static_cast<char32_t>(kKeypad[c - 'j']), mods}, out);
        else if (c == 'X') emit_key(Key{KeyName::Char, '=', mods}, out);
        return Parse::Done;
      }
    }
    emit_key(Key{name, 0, mods}, out);
    return Parse::Done;
  }
  if (!final) return Parse::NeedMore;
  pos = s.size();
  return Parse::Done;
}

// DECRPM, the reply to a mode query: "?1036;1" is private mode 1036, set
// (1 set, 2 reset, 3 permanently set, 4 permanently reset, 0 unknown).
void KeyDecoder::mode_report(std::string_view params) {
  if (params.empty() || params[0] != '?') return;
  auto f = split_params(params.substr(1));
  const long mode = field(f, 0), setting = field(f, 1);
  const uint8_t bit = mode == kMetaSendsEscapeMode ? 1 : mode == kAltSendsEscapeMode ? 2 : 0;
  if (setting == 1 || setting == 3) m_escaped_alt |= bit;
}

void KeyDecoder::csi_event(std::string_view params, char final_byte, uint8_t extra_mods,
                           std::vector<InputEvent>& out) {
  char priv = 0;
  if (!params.empty() && params[0] >= 0x3C && params[0] <= 0x3F) {
    priv = params[0];
    params.remove_prefix(1);
  }
  if (priv == '<') {
    MouseReport m;
    if (parse_sgr_mouse(params, final_byte, &m)) out.push_back(InputEvent{InputEvent::Kind::Mouse, 0, 0, 0, m});
    return;
  }
  auto f = split_params(params);
  if (priv == '?') {
    if (final_byte == 'u') {
      long v = field(f, 0);
      out.push_back(InputEvent{InputEvent::Kind::KittyFlags, 0, 0, static_cast<int>(v < 0 ? 0 : v)});
    } else if (final_byte == 'c') {
      out.push_back(InputEvent{InputEvent::Kind::DeviceAttributes, 0, 0, 0});
    }
    return;
  }
  if (priv) return;  // other private replies: nothing we asked for

  uint8_t mods = 0;
  if (!modifier_bits(field(f, 1), &mods)) return;
  mods |= extra_mods;
  const int event = static_cast<int>(field(f, 1, 1) < 0 ? 1 : field(f, 1, 1));
  const long first = field(f, 0);

  if (final_byte == 'u') {
    std::vector<long> text;
    if (f.size() > 2)
      for (long t : f[2])
        if (t > 0) text.push_back(t);
    code_event(first, mods, event, text, out);
    return;
  }
  if (final_byte == '~' && first == 27 && f.size() >= 3) {
    code_event(field(f, 2), mods, event, {}, out);  // modifyOtherKeys
    return;
  }

  KeyName name;
  if (final_byte == '~') {
    switch (first) {
      case 1: case 7: name = KeyName::Home; break;
      case 2: name = KeyName::Insert; break;
      case 3: name = KeyName::Delete; break;
      case 4: case 8: name = KeyName::End; break;
      case 5: name = KeyName::PgUp; break;
      case 6: name = KeyName::PgDn; break;
      case 11: case 12: case 13: case 14: case 15:
        name = static_cast<KeyName>(static_cast<int>(KeyName::F1) + (first - 11));
        break;
      case 17: case 18: case 19: case 20: case 21:
        name = static_cast<KeyName>(static_cast<int>(KeyName::F6) + (first - 17));
        break;
      case 23: name = KeyName::F11; break;
      case 24: name = KeyName::F12; break;
      // Linux console: Shift-F1 .. Shift-F8 send the strings of F13 .. F20.
      case 25: case 26: name = static_cast<KeyName>(static_cast<int>(KeyName::F1) + (first - 25)); mods |= kModShift; break;
      case 28: case 29: name = static_cast<KeyName>(static_cast<int>(KeyName::F3) + (first - 28)); mods |= kModShift; break;
      case 31: case 32: case 33: case 34:
        name = static_cast<KeyName>(static_cast<int>(KeyName::F5) + (first - 31));
        mods |= kModShift;
        break;
      default: return;  // 200/201 paste brackets and the like: not asked for
    }
  } else {
    if (first > 1) return;  // CSI row;col R is a position report, not F3
    if (!final_letter_key(final_byte, &name)) {
      switch (final_byte) {
        case 'Z': name = KeyName::Tab; mods |= kModShift; break;
        case 'I':
          if (params.empty()) out.push_back(InputEvent{InputEvent::Kind::FocusIn, 0, 0, 0});
          return;
        case 'O':
          if (params.empty()) {
            out.push_back(InputEvent{InputEvent::Kind::FocusOut, 0, 0, 0});
            set_held_keys(0, out);
          }
          return;
        default: return;  // CSI E (keypad 5) and anything unknown
      }
    }
  }
  sync_held(mods, 0, out);
  if (event != kEventRelease) emit_key(Key{name, 0, mods}, out);
}

void KeyDecoder::code_event(long code, uint8_t mods, int event, const std::vector<long>& text,
                            std::vector<InputEvent>& out) {
  uint8_t key_bit = 0;
  switch (code) {
    case kKittyLeftShift: key_bit = kHeldLeftShift; break;
    case kKittyRightShift: key_bit = kHeldRightShift; break;
    case kKittyLeftCtrl: key_bit = kHeldLeftCtrl; break;
    case kKittyRightCtrl: key_bit = kHeldRightCtrl; break;
    case kKittyLeftAlt: key_bit = kHeldLeftAlt; break;
    case kKittyRightAlt: key_bit = kHeldRightAlt; break;
    default: break;
  }
  if (key_bit) {
    uint8_t group = (key_bit & kHeldShiftGroup) ? kHeldShiftGroup : (key_bit & kHeldCtrlGroup) ? kHeldCtrlGroup : kHeldAltGroup;
    sync_held(mods, group, out);
    set_held_keys(event == kEventRelease ? (m_held_keys & ~key_bit) : (m_held_keys | key_bit), out);
    return;
  }
  sync_held(mods, 0, out);
  if (event == kEventRelease || code < 0) return;

  Key key{KeyName::Char, 0, mods};
  switch (code) {
    case 13: case kKittyKpEnter: key.name = KeyName::Enter; break;
    case 9: key.name = KeyName::Tab; break;
    case 27: key.name = KeyName::Esc; break;
    case 8: case 127: key.name = KeyName::Backspace; break;
    default:
      if (code >= kKittyKp0 && code < kKittyKpEnter && !text.empty()) {
        key.ch = static_cast<char32_t>(text[0]);  // keypad with Num Lock: its text
        key.mods &= ~kModShift;
      } else if (code >= kKittyKp0 && code < kKittyKpEnter) {
        static const char kKp[] = "0123456789./*-+";
        key.ch = static_cast<char32_t>(kKp[code - kKittyKp0]);
      } else if (code >= kKittyKpLeft && code <= kKittyKpLeft + 9) {
        static const KeyName kKpNav[] = {KeyName::Left, KeyName::Right, KeyName::Up,   KeyName::Down,   KeyName::PgUp,
                                         KeyName::PgDn, KeyName::Home,  KeyName::End, KeyName::Insert, KeyName::Delete};
        key.name = kKpNav[code - kKittyKpLeft];
      } else if (code >= kKittyPrivateFirst && code <= kKittyPrivateLast) {
        return;  // Caps Lock, media keys, F13 and up: no PC key
      } else if (code >= 0x20 && code != 0x7F) {
        key.ch = static_cast<char32_t>(code);
        // The text the key types, where the terminal reports it, already
        // has Shift and the keyboard layout applied.
        if (!text.empty() && text[0] >= 0x20 && !(mods & (kModCtrl | kModAlt))) {
          key.ch = static_cast<char32_t>(text[0]);
          key.mods &= ~kModShift;
        }
      } else {
        return;
      }
  }
  emit_key(key, out);
}

// Lets go of held keys whose modifier the last key event no longer shows
// (a release lost while the window had no focus, say). Never adds keys.
void KeyDecoder::sync_held(uint8_t mods, uint8_t except_group, std::vector<InputEvent>& out) {
  uint8_t keys = m_held_keys;
  if (!(mods & kModShift) && except_group != kHeldShiftGroup) keys &= ~kHeldShiftGroup;
  if (!(mods & kModCtrl) && except_group != kHeldCtrlGroup) keys &= ~kHeldCtrlGroup;
  if (!(mods & kModAlt) && except_group != kHeldAltGroup) keys &= ~kHeldAltGroup;
  set_held_keys(keys, out);
}

void KeyDecoder::set_held_keys(uint8_t keys, std::vector<InputEvent>& out) {
  uint8_t before = held();
  m_held_keys = keys;
  uint8_t after = held();
  if (after != before) out.push_back(InputEvent{InputEvent::Kind::HeldModifiers, 0, after, 0});
}

}  // namespace zt
