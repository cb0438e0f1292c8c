/*
 * Turns SDL's key and text events into BIOS key words, modifier changes, Caps Lock toggles and
 * paste requests. key_down() settles named keys and Ctrl or Alt combinations itself and leaves
 * plain characters to the text() call that follows. m_swallow joins the two: key_down() sets it
 * when a key is dealt with, and text() then drops what the same key typed. paste_words() takes a
 * whole string and shares none of this state.
 */
#include "platform/linux/sdl_keys.h"

#include "platform/keyboard.h"
#include "platform/linux/term_keys.h"
#include "platform/utf8.h"

namespace zt {

namespace {

// One bit for each physical key, so that letting go one of two Ctrl keys leaves the other counted:
// 0x0C without 0x04 is 0x08, and held() still reports Ctrl.
constexpr uint8_t kLeftShift = 0x01, kRightShift = 0x02, kLeftCtrl = 0x04, kRightCtrl = 0x08, kLeftAlt = 0x10,
                  kRightAlt = 0x20;

uint8_t modifier_key(SDL_Scancode sc) {
  switch (sc) {
    case SDL_SCANCODE_LSHIFT: return kLeftShift;
    case SDL_SCANCODE_RSHIFT: return kRightShift;
    case SDL_SCANCODE_LCTRL: return kLeftCtrl;
    case SDL_SCANCODE_RCTRL: return kRightCtrl;
    case SDL_SCANCODE_LALT: return kLeftAlt;
    case SDL_SCANCODE_RALT: return kRightAlt;
    default: return 0;
  }
}

// The keys that type no text, by scan code (the key's place, whatever the
// layout).
bool named_key(SDL_Scancode sc, bool num_lock, KeyName* name) {
  switch (sc) {
    case SDL_SCANCODE_F1: *name = KeyName::F1; return true;
    case SDL_SCANCODE_F2: *name = KeyName::F2; return true;
    case SDL_SCANCODE_F3: *name = KeyName::F3; return true;
    case SDL_SCANCODE_F4: *name = KeyName::F4; return true;
    case SDL_SCANCODE_F5: *name = KeyName::F5; return true;
    case SDL_SCANCODE_F6: *name = KeyName::F6; return true;
    case SDL_SCANCODE_F7: *name = KeyName::F7; return true;
    case SDL_SCANCODE_F8: *name = KeyName::F8; return true;
    case SDL_SCANCODE_F9: *name = KeyName::F9; return true;
    case SDL_SCANCODE_F10: *name = KeyName::F10; return true;
    case SDL_SCANCODE_F11: *name = KeyName::F11; return true;
    case SDL_SCANCODE_F12: *name = KeyName::F12; return true;
    case SDL_SCANCODE_UP: *name = KeyName::Up; return true;
    case SDL_SCANCODE_DOWN: *name = KeyName::Down; return true;
    case SDL_SCANCODE_LEFT: *name = KeyName::Left; return true;
    case SDL_SCANCODE_RIGHT: *name = KeyName::Right; return true;
    case SDL_SCANCODE_HOME: *name = KeyName::Home; return true;
    case SDL_SCANCODE_END: *name = KeyName::End; return true;
    case SDL_SCANCODE_PAGEUP: *name = KeyName::PgUp; return true;
    case SDL_SCANCODE_PAGEDOWN: *name = KeyName::PgDn; return true;
    case SDL_SCANCODE_INSERT: *name = KeyName::Insert; return true;
    case SDL_SCANCODE_DELETE: *name = KeyName::Delete; return true;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: *name = KeyName::Enter; return true;
    case SDL_SCANCODE_TAB: *name = KeyName::Tab; return true;
    case SDL_SCANCODE_BACKSPACE: *name = KeyName::Backspace; return true;
    case SDL_SCANCODE_ESCAPE: *name = KeyName::Esc; return true;
    default: break;
  }
  // After false, key_down() gives no word for a plain keypad key and its digit arrives through
  // text().
  if (num_lock) return false;  // the keypad types its digits
  switch (sc) {
    case SDL_SCANCODE_KP_8: *name = KeyName::Up; return true;
    case SDL_SCANCODE_KP_2: *name = KeyName::Down; return true;
    case SDL_SCANCODE_KP_4: *name = KeyName::Left; return true;
    case SDL_SCANCODE_KP_6: *name = KeyName::Right; return true;
    case SDL_SCANCODE_KP_7: *name = KeyName::Home; return true;
    case SDL_SCANCODE_KP_1: *name = KeyName::End; return true;
    case SDL_SCANCODE_KP_9: *name = KeyName::PgUp; return true;
    case SDL_SCANCODE_KP_3: *name = KeyName::PgDn; return true;
    case SDL_SCANCODE_KP_0: *name = KeyName::Insert; return true;
    case SDL_SCANCODE_KP_PERIOD: *name = KeyName::Delete; return true;
    default: return false;
  }
}

// Decodes UTF-8 into code points (a bad byte is skipped).
std::vector<char32_t> code_points(const std::string& s) {
  std::vector<char32_t> out;
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  const uint8_t* end = p + s.size();
  // next_utf8() has to move p on even when it returns false, or this loop would not end.
  while (p < end)
    if (char32_t u; next_utf8(p, end, &u)) out.push_back(u);
  return out;
}

}  // namespace

// Left and right Shift keep separate flags in the result, while either Ctrl key, or either Alt
// key, gives the same one.
uint8_t SdlKeyboard::held() const {
  uint8_t b = 0;
  if (m_keys & kLeftShift) b |= kShiftLeft;
  if (m_keys & kRightShift) b |= kShiftRight;
  if (m_keys & (kLeftCtrl | kRightCtrl)) b |= kShiftCtrl;
  if (m_keys & (kLeftAlt | kRightAlt)) b |= kShiftAlt;
  return b;
}

// Reports only a change in held(), not in m_keys. Pressing right Ctrl with left Ctrl down takes
// m_keys from 0x04 to 0x0C but adds no action, and neither does the key repeat of a modifier.
void SdlKeyboard::set_held(uint8_t keys, std::vector<KeyboardAction>& out) {
  const uint8_t before = held();
  m_keys = keys;
  if (held() != before) out.push_back({KeyboardAction::Kind::Held, 0, held()});
}

void SdlKeyboard::key_down(const SDL_Keysym& key, bool repeat, std::vector<KeyboardAction>& out) {
  // A key such as F1 types no text, so its swallow mark may still be set; clearing it here keeps
  // it from eating the text of this key.
  m_swallow = false;
  if (uint8_t bit = modifier_key(key.scancode)) {
    set_held(m_keys | bit, out);
    return;
  }
  if (key.scancode == SDL_SCANCODE_CAPSLOCK) {
    // Repeats are dropped, or holding the key down would toggle Caps Lock back and forth.
    if (!repeat) out.push_back({KeyboardAction::Kind::CapsToggle});
    return;
  }
  // The modifiers as the desktop reports them with the key (a modifier
  // pressed while another window had the keyboard counts too).
  const bool shift = key.mod & KMOD_SHIFT, ctrl = key.mod & KMOD_CTRL, alt = key.mod & KMOD_ALT;
  uint8_t mods = (shift ? kModShift : 0) | (ctrl ? kModCtrl : 0) | (alt ? kModAlt : 0);
  // Comes before the general Ctrl case below, which would turn the same key into a word instead of
  // a paste.
  if (ctrl && shift && !alt && key.scancode == SDL_SCANCODE_V) {
    out.push_back({KeyboardAction::Kind::PasteClipboard});
    m_swallow = true;
    return;
  }
  KeyName name;
  if (named_key(key.scancode, key.mod & KMOD_NUM, &name)) {
    // A zero from bios_word() means the combination has no key word; nothing is added, but the
    // key's text is still swallowed.
    if (uint16_t w = bios_word(Key{name, 0, mods})) out.push_back({KeyboardAction::Kind::Word, w});
    m_swallow = true;  // a keypad key's text, if any
    return;
  }
  if (!ctrl && !alt) return;  // its text comes as text
  // Ctrl or Alt with a character key: the character the layout puts on
  // the key without Shift (bios_word applies Shift itself).
  char32_t ch = static_cast<char32_t>(key.sym);
  // The space bar is known by its place, whatever symbol the layout reports for it.
  if (key.scancode == SDL_SCANCODE_SPACE) ch = U' ';
  // Symbols outside printable ASCII give no word here. With Num Lock on, a keypad digit held with
  // Ctrl ends up here too, since SDL numbers keypad symbols far above 0x7F.
  if (ch >= 0x20 && ch < 0x7F) {
    // Capitals are lowered because Shift is already in mods: 'A' (65) becomes 'a' (97).
    if (ch >= 'A' && ch <= 'Z') ch += 32;
    if (uint16_t w = bios_word(Key{KeyName::Char, ch, mods})) out.push_back({KeyboardAction::Kind::Word, w});
  }
  m_swallow = true;  // Alt with a letter may type it as text too
}

void SdlKeyboard::key_up(const SDL_Keysym& key, std::vector<KeyboardAction>& out) {
  if (uint8_t bit = modifier_key(key.scancode)) set_held(m_keys & ~bit, out);
}

// The key-up of a modifier let go in another window does not arrive here, so without this it would
// stay held. Nothing is added when no modifier was down.
void SdlKeyboard::focus_lost(std::vector<KeyboardAction>& out) { set_held(0, out); }

void SdlKeyboard::text(const char* utf8, uint16_t desktop_mods, std::vector<KeyboardAction>& out) {
  // The mark covers one text event only; the next one is typed as usual.
  if (m_swallow) {
    m_swallow = false;
    return;
  }
  for (char32_t u : code_points(utf8)) {
    // The desktop's Caps Lock is undone: the program keeps its own.
    if (desktop_mods & KMOD_CAPS) {
      // Swapping the case takes back what Caps Lock did: a plain A key arrives as 'A' and becomes
      // 'a', and with Shift it arrives as 'a' and becomes 'A'. Letters outside ASCII stay as they
      // came.
      if (u >= 'a' && u <= 'z') u -= 32;
      else if (u >= 'A' && u <= 'Z') u += 32;
    }
    // No modifiers are passed, since the desktop has already applied Shift to the character.
    if (uint16_t w = bios_word(Key{KeyName::Char, u, 0})) out.push_back({KeyboardAction::Kind::Word, w});
  }
}

std::vector<uint16_t> paste_words(const std::string& utf8) {
  std::vector<uint16_t> words;
  const std::vector<char32_t> text = code_points(utf8);
  for (size_t i = 0; i < text.size(); ++i) {
    const char32_t u = text[i];
    if (u == '\r' || u == '\n') {
      // Skips the LF of a CR LF pair, so that "a", CR, LF, "b" gives three words with a single
      // Enter.
      if (u == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      words.push_back(bios_word(Key{KeyName::Enter, 0, 0}));
    } else if (u == '\t') {
      words.push_back(bios_word(Key{KeyName::Tab, 0, 0}));
    } else if (uint16_t w = bios_word(Key{KeyName::Char, u, 0})) {
      words.push_back(w);
    }
  }
  return words;
}

}  // namespace zt
