#pragma once
// The window's keyboard: SDL's key events (a key's scan code and symbol,
// pressed, repeated or let go) and its text events turned into what a PC
// keyboard gives the BIOS: key words (PC scan code << 8 | character, as
// with Caps Lock off), the Shift, Ctrl and Alt keys held (bits of the
// shift flag byte, so that a modifier held alone shows its key line), and
// the Caps Lock key, which toggles the program's own Caps Lock as the
// BIOS's keyboard handler did.
//
// A key with Ctrl or Alt, and every key that types no text (F1-F12, the
// arrows and the other editing keys, Enter, Tab, Backspace, Esc, the keypad
// without Num Lock), becomes its word from the key event; what a plain key
// types comes from the text event, so the desktop's keyboard layout (and
// Shift on it) holds; the desktop's own Caps Lock is undone there, since
// the program keeps its own. Key repeat is the desktop's: each repeated key
// event or text is one more key. Ctrl-Shift-V and the middle button paste.
#include <SDL2/SDL.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zt {

struct KeyboardAction {
  enum class Kind : uint8_t {
    Word,        // word: a BIOS key word
    Held,        // held: the shift-flag bits of the modifier keys now held
    CapsToggle,  // the Caps Lock key
    PasteClipboard,
  };
  Kind kind = Kind::Word;
  uint16_t word = 0;
  uint8_t held = 0;
  bool operator==(const KeyboardAction&) const = default;
};

class SdlKeyboard {
 public:
  // Each appends what the event gives to out.
  void key_down(const SDL_Keysym& key, bool repeat, std::vector<KeyboardAction>& out);
  void key_up(const SDL_Keysym& key, std::vector<KeyboardAction>& out);
  void text(const char* utf8, uint16_t desktop_mods, std::vector<KeyboardAction>& out);
  // The window lost the keyboard: every modifier counts as let go.
  void focus_lost(std::vector<KeyboardAction>& out);

  // Returns the shift-flag bits of the modifier keys held.
  uint8_t held() const;

 private:
  void set_held(uint8_t keys, std::vector<KeyboardAction>& out);
  uint8_t m_keys = 0;       // kLeftShift... of the modifier keys down
  bool m_swallow = false;   // the next text belongs to a key already given
};

// Returns the key words that type a pasted text: printable characters as
// typed keys (CP437 for the others; what CP437 lacks is left out), a line
// end (CR, LF or CR LF) as Enter, a tab as Tab.
std::vector<uint16_t> paste_words(const std::string& utf8);

}  // namespace zt
