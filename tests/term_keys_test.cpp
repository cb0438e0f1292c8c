// The terminal key decoder: byte sequences of xterm, tmux, the Linux
// console and the kitty protocol into BIOS key words.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "platform/linux/term_keys.h"

namespace zt {
namespace {

using Kind = InputEvent::Kind;

// Returns the key words decoded from one read, once the Esc time-out has
// passed after it.
std::vector<uint16_t> words(KeyDecoder& d, const std::string& bytes, int64_t t = 1000000) {
  std::vector<InputEvent> ev;
  d.feed(bytes, t, ev);
  d.expire(t + KeyDecoder::kEscTimeoutUs, ev);
  std::vector<uint16_t> w;
  for (const InputEvent& e : ev)
    if (e.kind == Kind::Key) w.push_back(e.word);
  return w;
}

std::vector<uint16_t> words(const std::string& bytes) {
  KeyDecoder d;
  return words(d, bytes);
}

struct Case {
  const char* name;
  std::string bytes;
  std::vector<uint16_t> expect;
};

TEST(TermKeys, SequencesGiveBiosWords) {
  const std::vector<Case> cases = {
      // Plain keys, Caps Lock off.
      {"a", "a", {0x1E61}},
      {"A (Shift)", "A", {0x1E41}},
      {"1", "1", {0x0231}},
      {"!", "!", {0x0221}},
      {"space", " ", {0x3920}},
      {"slash", "/", {0x352F}},
      {"tilde", "~", {0x297E}},
      {"Enter", "\r", {0x1C0D}},
      {"Tab", "\t", {0x0F09}},
      {"Backspace DEL", "\x7f", {0x0E08}},
      {"Backspace BS", "\x08", {0x0E08}},
      // Control letters (raw mode: no signals, no flow control).
      {"C-a", "\x01", {0x1E01}},
      {"C-c", "\x03", {0x2E03}},
      {"C-p", "\x10", {0x1910}},
      {"C-q", "\x11", {0x1011}},
      {"C-s", "\x13", {0x1F13}},
      {"C-z", "\x1a", {0x2C1A}},
      {"C-j", "\n", {0x240A}},
      {"C-@", std::string(1, '\0'), {0x0300}},
      {"C-backslash", "\x1c", {0x2B1C}},
      // Alt: ESC then the key.
      {"M-a", "\x1b" "a", {0x1E00}},
      {"M-A", "\x1b" "A", {0x1E00}},
      {"M-z", "\x1b" "z", {0x2C00}},
      {"M-1", "\x1b" "1", {0x7800}},
      {"M-9", "\x1b" "9", {0x8000}},
      {"M-0", "\x1b" "0", {0x8100}},
      {"M--", "\x1b-", {0x8200}},
      {"M-=", "\x1b=", {0x8300}},
      {"M-Backspace", "\x1b\x7f", {0x0E00}},
      {"M-Enter", "\x1b\r", {0x1C00}},
      // xterm / tmux function keys.
      {"F1 SS3", "\x1bOP", {0x3B00}},
      {"F2 SS3", "\x1bOQ", {0x3C00}},
      {"F4 SS3", "\x1bOS", {0x3E00}},
      {"F1 CSI 11~", "\x1b[11~", {0x3B00}},
      {"F5", "\x1b[15~", {0x3F00}},
      {"F6", "\x1b[17~", {0x4000}},
      {"F10", "\x1b[21~", {0x4400}},
      {"F12", "\x1b[24~", {0x8600}},
      {"S-F1", "\x1b[1;2P", {0x5400}},
      {"C-F1", "\x1b[1;5P", {0x5E00}},
      {"M-F1", "\x1b[1;3P", {0x6800}},
      {"S-F3", "\x1b[1;2R", {0x5600}},
      {"C-S-F2 (Ctrl wins)", "\x1b[1;6Q", {0x5F00}},
      {"S-F5", "\x1b[15;2~", {0x5800}},
      {"C-F5", "\x1b[15;5~", {0x6200}},
      {"M-F5", "\x1b[15;3~", {0x6C00}},
      {"S-F10", "\x1b[21;2~", {0x5D00}},
      {"C-F10", "\x1b[21;5~", {0x6700}},
      {"M-F10", "\x1b[21;3~", {0x7100}},
      {"C-M-F1 (Alt wins)", "\x1b[1;7P", {0x6800}},
      {"old xterm C-F1", "\x1bO5P", {0x5E00}},
      // Editing and cursor keys.
      {"Up", "\x1b[A", {0x4800}},
      {"Down", "\x1b[B", {0x5000}},
      {"Right", "\x1b[C", {0x4D00}},
      {"Left", "\x1b[D", {0x4B00}},
      {"Up SS3", "\x1bOA", {0x4800}},
      {"Home CSI H", "\x1b[H", {0x4700}},
      {"Home tmux", "\x1b[1~", {0x4700}},
      {"End tmux", "\x1b[4~", {0x4F00}},
      {"End CSI F", "\x1b[F", {0x4F00}},
      {"Insert", "\x1b[2~", {0x5200}},
      {"Delete", "\x1b[3~", {0x5300}},
      {"PgUp", "\x1b[5~", {0x4900}},
      {"PgDn", "\x1b[6~", {0x5100}},
      {"C-Home", "\x1b[1;5H", {0x7700}},
      {"C-End", "\x1b[1;5F", {0x7500}},
      {"C-PgUp", "\x1b[5;5~", {0x8400}},
      {"C-PgDn", "\x1b[6;5~", {0x7600}},
      {"C-Left", "\x1b[1;5D", {0x7300}},
      {"S-Up is Up", "\x1b[1;2A", {0x4800}},
      {"S-Tab", "\x1b[Z", {0x0F00}},
      {"M-Up (ESC ESC [A)", "\x1b\x1b[A", {0x9800}},
      // Linux console.
      {"linux F1", "\x1b[[A", {0x3B00}},
      {"linux F3", "\x1b[[C", {0x3D00}},
      {"linux F5", "\x1b[[E", {0x3F00}},
      {"linux S-F1", "\x1b[25~", {0x5400}},
      {"linux S-F3", "\x1b[28~", {0x5600}},
      {"linux S-F8", "\x1b[34~", {0x5B00}},
      // modifyOtherKeys, both formats.
      {"C-Enter CSI u", "\x1b[13;5u", {0x1C0A}},
      {"C-Enter xterm", "\x1b[27;5;13~", {0x1C0A}},
      {"C-Tab tmux extended-keys", "\x1b[9;5u", {0x9400}},
      {"C-S-a xterm", "\x1b[27;6;65~", {0x1E01}},
      {"C-1 has no BIOS key", "\x1b[49;5u", {}},
      // UTF-8 text becomes CP437 with scan code 0.
      {"e acute", "\xc3\xa9", {0x0082}},
      {"no CP437 character", "\xe2\x82\xac", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(words(c.bytes), c.expect) << c.name;
  // Several keys in one read keep their order.
  EXPECT_EQ(words("ab\x1b[AZ"), (std::vector<uint16_t>{0x1E61, 0x3062, 0x4800, 0x2C5A}));
}

TEST(TermKeys, UndecodableSequencesAreDroppedWhole) {
  const std::vector<Case> cases = {
      {"unknown CSI final", "\x1b[5zq", {0x1071}},
      {"unknown tilde number", "\x1b[99~q", {0x1071}},
      {"CSI with intermediate", "\x1b[2$yq", {0x1071}},
      {"position report is not F3", "\x1b[12;40Rq", {0x1071}},
      {"private reply", "\x1b[>1;2cq", {0x1071}},
      {"paste bracket", "\x1b[200~q", {0x1071}},
      {"broken by a control byte", "\x1b[1;\x01", {0x1E01}},
      {"linux form with a bad letter", "\x1b[[Zq", {0x1071}},
      {"stray UTF-8 continuation", "\x80q", {0x1071}},
      {"super modifier (kitty)", "\x1b[97;9uq", {0x1071}},
  };
  for (const Case& c : cases) EXPECT_EQ(words(c.bytes), c.expect) << c.name;

  // An over-long sequence goes with all its parameters.
  KeyDecoder d;
  std::string longseq = "\x1b[" + std::string(200, '1') + "~q";
  EXPECT_EQ(words(d, longseq), (std::vector<uint16_t>{0x1071}));
}

TEST(TermKeys, SequenceSplitOverTwoReads) {
  KeyDecoder d;
  std::vector<InputEvent> ev;
  d.feed("\x1b[1;", 1000, ev);
  EXPECT_TRUE(ev.empty());
  EXPECT_EQ(d.deadline_us(), 1000 + KeyDecoder::kEscTimeoutUs);
  d.feed("2P", 1000 + 20000, ev);
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(ev[0].word, 0x5400);
  EXPECT_EQ(d.deadline_us(), -1);

  // Split right after the ESC, and inside a UTF-8 character.
  ev.clear();
  d.feed("\x1b", 200000, ev);
  d.feed("OP\xc3", 210000, ev);
  d.feed("\xa9", 220000, ev);
  ASSERT_EQ(ev.size(), 2u);
  EXPECT_EQ(ev[0].word, 0x3B00);
  EXPECT_EQ(ev[1].word, 0x0082);
}

TEST(TermKeys, BareEscAfterTimeOut) {
  KeyDecoder d;
  std::vector<InputEvent> ev;
  d.feed("\x1b", 1000, ev);
  EXPECT_TRUE(ev.empty());
  d.expire(1000 + KeyDecoder::kEscTimeoutUs - 1, ev);
  EXPECT_TRUE(ev.empty());  // not yet
  d.expire(1000 + KeyDecoder::kEscTimeoutUs, ev);
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(ev[0].word, 0x011B);

  // A key arriving after the time-out is not Alt with it.
  ev.clear();
  d.feed("\x1b", 500000, ev);
  d.feed("a", 500000 + KeyDecoder::kEscTimeoutUs + 5000, ev);
  ASSERT_EQ(ev.size(), 2u);
  EXPECT_EQ(ev[0].word, 0x011B);
  EXPECT_EQ(ev[1].word, 0x1E61);

  // Esc pressed twice, and ESC [ alone (Alt-[) once nothing follows.
  EXPECT_EQ(words("\x1b\x1b"), (std::vector<uint16_t>{0x011B, 0x011B}));
  EXPECT_EQ(words("\x1b["), (std::vector<uint16_t>{0x1A00}));
}

// xterm's two forms of Alt-1 and Alt-A: Esc before the key (metaSendsEscape)
// and the eighth bit set (eightBitInput), as the character it names in a
// UTF-8 locale or as the raw byte in another. The 8-bit forms are Alt keys
// only with the setting on, and only until the terminal reports both Alt
// modes set; otherwise the characters are text.
TEST(TermKeys, AltWithEscOrTheEighthBit) {
  struct AltCase {
    const char* name;
    std::string bytes;
    std::vector<uint16_t> off, on;
  };
  const std::vector<AltCase> cases = {
      {"Esc 1", "\x1b" "1", {0x7800}, {0x7800}},
      {"Esc a", "\x1b" "a", {0x1E00}, {0x1E00}},
      {"U+00B1 (Alt-1)", "\xc2\xb1", {0x00F1}, {0x7800}},  // plus-minus, CP437 0xF1
      {"U+00E1 (Alt-A)", "\xc3\xa1", {0x00A0}, {0x1E00}},  // a acute, CP437 0xA0
      {"U+00C1 (Alt-Shift-A)", "\xc3\x81", {}, {0x1E00}},
      {"U+008D (Alt-Enter)", "\xc2\x8d", {}, {0x1C00}},
      {"raw 0xB1", "\xb1", {}, {0x7800}},
      {"raw 0xE1", "\xe1", {}, {0x1E00}},
      {"raw 0xE1 then a key", "\xe1" "b", {0x3062}, {0x1E00, 0x3062}},
      {"raw 0xE1 0xB1 in one read", "\xe1\xb1", {}, {0x1E00, 0x7800}},
      {"raw 0xFF (Alt-Backspace)", "\xff", {}, {0x0E00}},
      {"beyond U+00FF stays text", "\xe2\x95\x90", {0x00CD}, {0x00CD}},  // box line, CP437 0xCD
  };
  for (const AltCase& c : cases) {
    KeyDecoder off, on;
    on.set_eight_bit_alt(true);
    EXPECT_EQ(words(off, c.bytes), c.off) << c.name << ", setting off";
    EXPECT_EQ(words(on, c.bytes), c.on) << c.name << ", setting on";
  }

  // The replies to the mode queries: 1036 set is not enough, nor is 1039
  // reset; both set (3: permanently) make the characters text again, from
  // the next byte on.
  KeyDecoder d;
  d.set_eight_bit_alt(true);
  EXPECT_EQ(words(d, "\x1b[?1036;1$y\x1b[?1039;2$y\xc2\xb1"), (std::vector<uint16_t>{0x7800}));
  EXPECT_EQ(words(d, "\x1b[?1039;3$y\xc2\xb1\xb1\x1b" "1"), (std::vector<uint16_t>{0x00F1, 0x7800}));
}

TEST(TermKeys, KittyProtocol) {
  const std::vector<Case> cases = {
      {"a", "\x1b[97u", {0x1E61}},
      {"A with text", "\x1b[97;2;65u", {0x1E41}},
      {"S-1 with text", "\x1b[49;2;33u", {0x0221}},
      {"S-1 without text", "\x1b[49;2u", {0x0221}},
      {"C-a", "\x1b[97;5u", {0x1E01}},
      {"M-a", "\x1b[97;3u", {0x1E00}},
      {"Caps Lock state ignored", "\x1b[97;65;65u", {0x1E41}},
      {"Esc", "\x1b[27u", {0x011B}},
      {"Enter", "\x1b[13u", {0x1C0D}},
      {"Backspace", "\x1b[127u", {0x0E08}},
      {"F1", "\x1b[P", {0x3B00}},
      {"F3", "\x1b[13~", {0x3D00}},
      {"release is not a key", "\x1b[97;1:3u", {}},
      {"repeat is a key", "\x1b[97;1:2u", {0x1E61}},
      {"release of F1", "\x1b[1;1:3P", {}},
      {"keypad 7 with Num Lock", "\x1b[57406;129;55u", {0x0837}},
      {"keypad Enter", "\x1b[57414u", {0x1C0D}},
      {"Caps Lock key", "\x1b[57358u", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(words(c.bytes), c.expect) << c.name;
}

TEST(TermKeys, KittyModifierKeysHeldAlone) {
  KeyDecoder d;
  std::vector<InputEvent> ev;
  auto held_events = [&](const std::string& bytes) {
    ev.clear();
    d.feed(bytes, 1000, ev);
    std::vector<uint8_t> h;
    for (const InputEvent& e : ev)
      if (e.kind == Kind::HeldModifiers) h.push_back(e.held);
    return h;
  };
  EXPECT_EQ(held_events("\x1b[57441;2u"), (std::vector<uint8_t>{kShiftLeft}));
  EXPECT_EQ(held_events("\x1b[57442;6u"), (std::vector<uint8_t>{kShiftLeft | kShiftCtrl}));
  EXPECT_EQ(held_events("\x1b[57441;5:3u"), (std::vector<uint8_t>{kShiftCtrl}));
  // Two Ctrl keys: letting go of one keeps Ctrl held.
  EXPECT_EQ(held_events("\x1b[57448;5u"), (std::vector<uint8_t>{}));
  EXPECT_EQ(held_events("\x1b[57442;5:3u"), (std::vector<uint8_t>{}));
  EXPECT_EQ(held_events("\x1b[57448;1:3u"), (std::vector<uint8_t>{0}));
  EXPECT_EQ(held_events("\x1b[57449;3u"), (std::vector<uint8_t>{kShiftAlt}));
  // A key event without Alt shows a lost release.
  EXPECT_EQ(held_events("\x1b[97u"), (std::vector<uint8_t>{0}));
  EXPECT_EQ(held_events("\x1b[57447;2u"), (std::vector<uint8_t>{kShiftRight}));
  EXPECT_EQ(held_events("\x1b[O"), (std::vector<uint8_t>{0}));  // focus lost
  EXPECT_EQ(d.held(), 0);

  // Without modifier key reports nothing about held keys is ever said.
  EXPECT_EQ(held_events("\x1b[1;5P\x1b[1;2A\x1b" "a"), (std::vector<uint8_t>{}));
}

TEST(TermKeys, ProbeReplies) {
  KeyDecoder d;
  std::vector<InputEvent> ev;
  d.feed("\x1b[?27u\x1b[?62;22c", 1000, ev);
  ASSERT_EQ(ev.size(), 2u);
  EXPECT_EQ(ev[0].kind, Kind::KittyFlags);
  EXPECT_EQ(ev[0].value, 27);
  EXPECT_EQ(ev[1].kind, Kind::DeviceAttributes);
}

// The answer to the palette query (OSC 4) while it is awaited: never keys,
// in either ending, whole or split over reads; the entry it describes is
// reported. Without the query, or where no whole string comes, ESC ] is
// Alt-] and the rest keys, as ever.
TEST(TermKeys, PaletteRepliesAreNoKeys) {
  const std::string reply = "\x1b]4;255;rgb:eeee/eeee/eeee\x1b\\";
  struct PaletteCase {
    const char* name;
    bool expected;
    std::vector<std::string> reads;
    std::vector<int> entries;
    std::string keys;  // what they are, as the bytes of the keys typed
  } cases[] = {
      {"ended by ST, with the device attributes", true, {reply + "\x1b[?62;22c"}, {255}, ""},
      {"ended by BEL, between letters", true, {"a\x1b]4;3;rgb:cdcd/cdcd/0000\ab"}, {3}, "ab"},
      {"split", true, {"\x1b]4;25", "5;rgb:eeee/ee", "ee/eeee\x1b", "\\"}, {255}, ""},
      {"another string goes", true, {"\x1b]11;rgb:0000/0000/0000\a"}, {}, ""},
      {"not awaited", false, {reply}, {}, reply},
      {"cut short", true, {"\x1b]4;255;rgb:ee"}, {}, "\x1b]4;255;rgb:ee"},
      {"a control inside", true, {"\x1b]4\r"}, {}, "\x1b]4\r"},
  };
  for (const PaletteCase& c : cases) {
    KeyDecoder d;
    d.expect_palette_reply(c.expected);
    std::vector<InputEvent> ev;
    int64_t t = 1000000;
    for (const std::string& r : c.reads) d.feed(r, t += 1000, ev);
    d.expire(t + KeyDecoder::kEscTimeoutUs, ev);
    std::vector<int> entries;
    std::vector<uint16_t> keys;
    for (const InputEvent& e : ev) {
      if (e.kind == Kind::PaletteColour) entries.push_back(e.value);
      if (e.kind == Kind::Key) keys.push_back(e.word);
    }
    EXPECT_EQ(entries, c.entries) << c.name;
    EXPECT_EQ(keys, words(c.keys)) << c.name;
  }
}

// Mouse reports, in the SGR form and the old one, split over reads or
// not, become mouse events and never keys; text around them stays keys.
TEST(TermKeys, MouseReportsAreNoKeys) {
  struct MouseCase {
    const char* name;
    std::vector<std::string> reads;
    std::vector<MouseReport> reports;
    std::vector<uint16_t> keys;
  } cases[] = {
      {"SGR press and release", {"\x1b[<0;12;30M\x1b[<0;12;30m"}, {{0, 12, 30, true}, {0, 12, 30, false}}, {}},
      {"SGR wide, right button with Ctrl", {"\x1b[<18;200;60M"}, {{18, 200, 60, true}}, {}},
      {"SGR wheel between letters", {"a\x1b[<64;5;27Mb"}, {{64, 5, 27, true}}, {0x1E61, 0x3062}},
      {"SGR split", {"\x1b[<0;4", "0;3", "1M"}, {{0, 40, 31, true}}, {}},
      {"SGR broken: no row", {"\x1b[<0;12M"}, {}, {}},
      {"old form press and release", {"\x1b[M !!\x1b[M#!!"}, {{0, 1, 1, true}, {0, 1, 1, false}}, {}},
      {"old form split", {"\x1b[M", " ", "0", ":"}, {{0, 16, 26, true}}, {}},
      {"old form wheel", {"\x1b[M`*@"}, {{64, 10, 32, true}}, {}},
  };
  for (const MouseCase& c : cases) {
    KeyDecoder d;
    std::vector<InputEvent> ev;
    int64_t t = 1000000;
    for (const std::string& r : c.reads) d.feed(r, t += 1000, ev);
    d.expire(t + KeyDecoder::kEscTimeoutUs, ev);
    std::vector<MouseReport> reports;
    std::vector<uint16_t> keys;
    for (const InputEvent& e : ev) {
      if (e.kind == Kind::Mouse) reports.push_back(e.mouse);
      if (e.kind == Kind::Key) keys.push_back(e.word);
    }
    EXPECT_EQ(reports, c.reports) << c.name;
    EXPECT_EQ(keys, c.keys) << c.name;
  }
  EXPECT_TRUE((MouseReport{0, 3, 30, true}).left_click());
  EXPECT_FALSE((MouseReport{0, 3, 30, false}).left_click());
  EXPECT_FALSE((MouseReport{kMouseShift, 3, 30, true}).left_click());
  EXPECT_FALSE((MouseReport{kMouseMotion, 3, 30, true}).left_click());
}

TEST(TermKeys, BiosWordsOfNamedKeys) {
  EXPECT_EQ(bios_word(Key{KeyName::F1, 0, kModShift}), 0x5400);
  EXPECT_EQ(bios_word(Key{KeyName::F10, 0, kModAlt}), 0x7100);
  EXPECT_EQ(bios_word(Key{KeyName::F11, 0, 0}), 0x8500);
  EXPECT_EQ(bios_word(Key{KeyName::Home, 0, kModCtrl}), 0x7700);
  EXPECT_EQ(bios_word(Key{KeyName::PgUp, 0, kModCtrl}), 0x8400);
  EXPECT_EQ(bios_word(Key{KeyName::Delete, 0, 0}), 0x5300);
  EXPECT_EQ(bios_word(Key{KeyName::Enter, 0, kModCtrl}), 0x1C0A);
  EXPECT_EQ(bios_word(Key{KeyName::Esc, 0, 0}), 0x011B);
  EXPECT_EQ(bios_word(Key{KeyName::Char, 'm', kModCtrl}), 0x320D);
  EXPECT_EQ(bios_word(Key{KeyName::Char, '[', kModAlt}), 0x1A00);
}

}  // namespace
}  // namespace zt
