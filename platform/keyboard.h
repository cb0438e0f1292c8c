#pragma once
// BIOS keyboard: the key buffer of 16-bit key words (scan code in the high
// byte, character in the low byte; an extended key has character 0 or
// 0xE0), the shift flag byte at 0040:0017 and the extended shift state of
// INT 0x16 function 0x12. The front end presses keys into it as a keyboard
// controller would; the program reads them through the BIOS and DOS calls.
#include <cstdint>
#include <deque>
#include <mutex>

#include "platform/machine.h"

namespace zt {

// Shift flag byte 0040:0017.
constexpr uint8_t kShiftRight = 0x01;   // bit 0: right Shift down
constexpr uint8_t kShiftLeft = 0x02;    // bit 1: left Shift down
constexpr uint8_t kShiftCtrl = 0x04;    // bit 2: either Ctrl down
constexpr uint8_t kShiftAlt = 0x08;     // bit 3: either Alt down
constexpr uint8_t kShiftScroll = 0x10;  // bit 4: Scroll Lock on
constexpr uint8_t kShiftNum = 0x20;     // bit 5: Num Lock on
constexpr uint8_t kShiftCaps = 0x40;    // bit 6: Caps Lock on
constexpr uint8_t kShiftInsert = 0x80;  // bit 7: Insert on

class BiosKeyboard {
 public:
  static constexpr int kBufferWords = 16;  // one slot stays free: 15 keys

  explicit BiosKeyboard(Machine& m) : m_machine(m) {}

  // A key pressed on the keyboard, as the BIOS would store it with Caps Lock
  // off. With Caps Lock on, letters change case (Shift then gives lower
  // case). Thread-safe. Returns false when the key is lost.
  //
  // A PC's 15-key buffer overflows (the BIOS beeps) only when the operator
  // types faster than the program reads, which a terminal's paste does at
  // once: keys beyond the buffer wait in a host-side queue of kBacklog
  // keys and move into the buffer as it empties. The flush discards them
  // with the rest.
  bool press(uint16_t word);
  static constexpr size_t kBacklog = 4096;

  // INT 0x16 function 0x01/0x11: returns whether a key waits, and it in *key
  // without removing it. Finding none is a poll that found nothing.
  bool status(uint16_t* key);
  // INT 0x16 function 0x00/0x10: waits for a key and removes it.
  uint16_t read();
  // INT 0x16 function 0x05: stuff a key word; false when the buffer is full.
  bool stuff(uint16_t word);
  // DOS function 0x0C: discard every waiting key.
  void flush();
  // Returns the number of waiting keys (for tests and the front end).
  int pending() const;

  // The shift flag byte 0040:0017 and the extended byte 0040:0018.
  uint8_t shift_flags() const { return m_flags; }
  void set_shift_flags(uint8_t f) { m_flags = f; }
  // INT 0x16 function 0x12: low byte the shift flags, high byte the
  // extended state (bit 0 left Ctrl, bit 1 left Alt, bit 2 right Ctrl,
  // bit 3 right Alt...). Only bits 0-3 of the low byte matter here.
  uint16_t extended_shift_state() const { return m_flags; }
  // The front end reports modifier keys held alone, where the terminal can.
  void set_held_modifiers(uint8_t shift_bits);

 private:
  Machine& m_machine;
  mutable std::mutex m_lock;
  uint16_t m_buffer[kBufferWords]{};
  int m_head = 0, m_tail = 0;
  std::deque<uint16_t> m_backlog;
  // Moves waiting keys from the backlog into the buffer (lock held).
  void refill();
  uint8_t m_flags = 0;
};

// Scan codes of the keys the program names.
namespace scan {
constexpr uint8_t kEsc = 0x01, kBackspace = 0x0E, kTab = 0x0F, kEnter = 0x1C;
constexpr uint8_t kF1 = 0x3B, kF2 = 0x3C, kF3 = 0x3D, kF4 = 0x3E, kF5 = 0x3F,
                  kF6 = 0x40, kF7 = 0x41, kF8 = 0x42, kF9 = 0x43, kF10 = 0x44;
constexpr uint8_t kShiftF1 = 0x54;  // Shift-F1..F10: 0x54..0x5D
constexpr uint8_t kCtrlF1 = 0x5E;   // Ctrl-F1..F10: 0x5E..0x67
constexpr uint8_t kAltF1 = 0x68;    // Alt-F1..F10: 0x68..0x71
constexpr uint8_t kHome = 0x47, kUp = 0x48, kPgUp = 0x49, kLeft = 0x4B, kRight = 0x4D,
                  kEnd = 0x4F, kDown = 0x50, kPgDn = 0x51, kInsert = 0x52, kDelete = 0x53;
constexpr uint8_t kCtrlLeft = 0x73, kCtrlRight = 0x74, kCtrlEnd = 0x75, kCtrlPgDn = 0x76,
                  kCtrlHome = 0x77, kCtrlPgUp = 0x84;
constexpr uint8_t kAlt1 = 0x78;  // Alt-1..Alt-9, Alt-0, Alt--, Alt-=: 0x78..0x83
// Alt with a letter: the letter's own scan code, character 0.
constexpr uint8_t kAltQ = 0x10, kAltW = 0x11, kAltE = 0x12, kAltR = 0x13, kAltT = 0x14,
                  kAltY = 0x15, kAltU = 0x16, kAltI = 0x17, kAltO = 0x18, kAltP = 0x19,
                  kAltA = 0x1E, kAltS = 0x1F, kAltD = 0x20, kAltF = 0x21, kAltG = 0x22,
                  kAltH = 0x23, kAltJ = 0x24, kAltK = 0x25, kAltL = 0x26, kAltZ = 0x2C,
                  kAltX = 0x2D, kAltC = 0x2E, kAltV = 0x2F, kAltB = 0x30, kAltN = 0x31,
                  kAltM = 0x32;
}  // namespace scan

// Returns the scan code of the key that carries an ASCII letter or digit on
// a US keyboard (0 when none).
uint8_t scan_code_of(char c);

}  // namespace zt
