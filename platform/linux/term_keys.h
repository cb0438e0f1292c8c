#pragma once
// Keyboard input of a terminal, turned into PC key words.
//
// KeyDecoder takes the raw bytes a terminal sends in raw mode and produces
// BIOS key words (scan code << 8 | character, as a US keyboard with Caps
// Lock off would give them), plus the terminal's replies to the start-up
// probes and, where the kitty keyboard protocol reports them, the Shift,
// Ctrl and Alt keys held down. It knows the xterm forms (SS3 and CSI with
// the "1 + Shift 1 + Alt 2 + Ctrl 4" modifier number), the tmux forms (the
// same, with F1-F4 as CSI 1;mods P..S), the Linux console forms (ESC [[A to
// ESC [[E for F1-F5, CSI 25~ to 34~ for Shift-F1 to Shift-F8), xterm's
// modifyOtherKeys (CSI 27;mods;code ~ and CSI code;mods u) and the kitty
// keyboard protocol (CSI code;mods:event;text u), and mouse reports, which
// never become keys (term_mouse.h). While the front end waits for the
// answer to a palette query (expect_palette_reply()), an operating system
// command string ESC ] ... that ends (BEL, or ST as ESC and a backslash)
// within kMaxSequence bytes is that answer, never keys; otherwise ESC ] is
// Alt-]. A sequence that it cannot place is dropped whole; a lone Esc
// becomes the Esc key once nothing has followed it for kEscTimeoutUs. The
// decoder keeps no clock of its own: the caller passes the time of each
// read, which keeps it a pure, testable state machine.
//
// Alt comes as Esc before the key. A terminal may send it as the key's
// character with the eighth bit set instead (xterm's eightBitInput: Alt-1
// 0xB1, Alt-A 0xE1), as that byte or, in a UTF-8 locale, as the character
// U+0080..U+00FF it names ("\xC2\xB1" is "±"). Nothing in the bytes tells
// such a key from the same character typed or pasted as text, so they are
// Alt keys only where set_eight_bit_alt() says so.
//
// Which keys work where (PC key names, "yes" means the BIOS word arrives):
//
//   key                         xterm  tmux  Linux console  kitty protocol
//   letters, digits, symbols    yes    yes   yes            yes
//   Enter Tab Backspace Esc     yes    yes   yes            yes
//   Ctrl-A .. Ctrl-Z            yes    yes   yes            yes
//   Alt-letter, Alt-digit       yes*   yes** yes            yes
//   F1-F10                      yes    yes   yes            yes
//   Shift-F1 .. Shift-F8        yes    yes   yes            yes
//   Shift-F9, Shift-F10         yes    yes   no             yes
//   Ctrl-F1-F10, Alt-F1-F10     yes    yes   no (the console  yes
//                                            switches VTs)
//   arrows Home End PgUp PgDn   yes    yes   yes            yes
//   Insert Delete               yes    yes   yes            yes
//   Ctrl-Home/End/PgUp/PgDn     yes    yes   no (same as    yes
//                                            the plain key)
//   Ctrl-Enter (0x1C0A)         yes*   yes** no (Enter)     yes
//   Shift/Ctrl/Alt held alone   no     no    no             yes
//
//   *  with modifyOtherKeys and metaSendsEscape (Alt as Esc before the
//      key), which the terminal front end asks for.
//   ** Ctrl-Enter with "set -g extended-keys on" in tmux.conf; Alt keys
//      where the terminal tmux runs in sends Esc before Alt (tmux passes an
//      8-bit Alt character on as text), or with set_eight_bit_alt().
// Desktop environments and window managers may take some combinations
// (often Ctrl-Alt-Fn, Alt-F4, Alt-F10) before the terminal sees them.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/term_mouse.h"

namespace zt {

// Modifier bits of a decoded key (the terminal's modifier number minus 1).
constexpr uint8_t kModShift = 0x01;
constexpr uint8_t kModAlt = 0x02;
constexpr uint8_t kModCtrl = 0x04;

// A key as the terminal names it, before it becomes a BIOS word.
enum class KeyName : uint8_t {
  Char,  // a character key: Key::ch holds the character
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Up, Down, Left, Right, Home, End, PgUp, PgDn, Insert, Delete,
  Enter, Tab, Backspace, Esc,
};

struct Key {
  KeyName name = KeyName::Char;
  char32_t ch = 0;   // KeyName::Char: the character (Shift may still be in mods)
  uint8_t mods = 0;  // kModShift | kModAlt | kModCtrl
};

// Returns the BIOS key word a US PC keyboard gives for the key, or 0 when
// that combination has none (the BIOS would ignore it). Alt wins over Ctrl,
// Ctrl over Shift, as in the BIOS. Non-ASCII characters become their CP437
// code with scan code 0 (0 when CP437 has no such character).
uint16_t bios_word(const Key& key);

// One thing decoded from the terminal's input.
struct InputEvent {
  enum class Kind : uint8_t {
    Key,               // word: a BIOS key word
    HeldModifiers,     // held: BIOS shift bits of the modifier keys now held
    KittyFlags,        // value: reply to the kitty protocol query (CSI ? flags u)
    DeviceAttributes,  // the reply to the primary device attributes query
    PaletteColour,     // value: the palette entry a terminal described (OSC 4;N;rgb:...)
    FocusIn,
    FocusOut,
    Mouse,             // mouse: a mouse report (term_mouse.h), either form
  };
  Kind kind = Kind::Key;
  uint16_t word = 0;
  uint8_t held = 0;
  int value = 0;
  MouseReport mouse{};

  bool operator==(const InputEvent&) const = default;
};

// xterm's private modes for Esc before a key with Meta (metaSendsEscape)
// and with Alt where it is a modifier of its own (altSendsEscape).
constexpr int kMetaSendsEscapeMode = 1036, kAltSendsEscapeMode = 1039;

class KeyDecoder {
 public:
  static constexpr int64_t kEscTimeoutUs = 50000;
  static constexpr size_t kMaxSequence = 64;  // longer escape sequences are dropped

  // Feeds bytes read at time now_us (any steady clock in microseconds) and
  // appends what they complete to out. Bytes that may start a longer
  // sequence are kept for the next call.
  void feed(std::string_view bytes, int64_t now_us, std::vector<InputEvent>& out);

  // Resolves what is still waiting once kEscTimeoutUs has passed since the
  // last byte: a lone Esc becomes the Esc key, ESC [ and ESC O become Alt-[
  // and Alt-O, an unfinished longer sequence is dropped.
  void expire(int64_t now_us, std::vector<InputEvent>& out);

  // Returns the time at which expire() has work, or -1 when nothing waits.
  int64_t deadline_us() const { return m_pending.empty() ? -1 : m_last_us + kEscTimeoutUs; }

  // Returns the BIOS shift bits of the modifier keys held, as last reported.
  uint8_t held() const;

  // on: the characters U+0080..U+00FF, and bytes with the eighth bit set
  // that begin no UTF-8 character, are Alt with the key of their low seven
  // bits (U+00B1 or 0xB1 is Alt-1, U+00E1 or 0xE1 Alt-A), until the
  // terminal reports (DECRPM, CSI ? mode ; 1 $ y) both Alt modes set. Off
  // (the default): the characters are text, the bytes are dropped.
  void set_eight_bit_alt(bool on) { m_eight_bit_alt = on; }

  // on: a palette query (OSC 4;N;?) went out and its answer may come, so a
  // whole operating system command string is read as a reply; off (the
  // default, and once the device attributes have answered): ESC ] is Alt-].
  void expect_palette_reply(bool on) { m_palette_reply_expected = on; }

 private:
  enum class Parse { Done, NeedMore };
  Parse parse_one(size_t& pos, bool final, std::vector<InputEvent>& out);
  Parse parse_csi(size_t start, size_t& pos, bool final, uint8_t extra_mods, std::vector<InputEvent>& out);
  Parse parse_ss3(size_t start, size_t& pos, bool final, uint8_t extra_mods, std::vector<InputEvent>& out);
  void emit_key(const Key& key, std::vector<InputEvent>& out);
  Parse parse_high(size_t& pos, bool final, std::vector<InputEvent>& out);
  bool parse_osc(size_t& pos, std::vector<InputEvent>& out, bool* need_more);
  void mode_report(std::string_view params);
  bool eight_bit_alt() const { return m_eight_bit_alt && m_escaped_alt != 3; }
  void csi_event(std::string_view params, char final_byte, uint8_t extra_mods, std::vector<InputEvent>& out);
  void code_event(long code, uint8_t mods, int event, const std::vector<long>& text, std::vector<InputEvent>& out);
  void sync_held(uint8_t mods, uint8_t except_group, std::vector<InputEvent>& out);
  void set_held_keys(uint8_t keys, std::vector<InputEvent>& out);

  std::string m_pending;
  bool m_skipping = false;  // dropping the rest of an over-long sequence
  int64_t m_last_us = 0;
  bool m_eight_bit_alt = false;
  uint8_t m_escaped_alt = 0;  // 1: 1036 reported set, 2: 1039
  bool m_palette_reply_expected = false;
  // Modifier keys down as the kitty protocol reports them: bits of
  // kHeldLeftShift... (left and right kept apart so that letting go of one
  // of two held keys keeps the other).
  uint8_t m_held_keys = 0;
};

}  // namespace zt
