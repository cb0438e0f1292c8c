#pragma once
// Keyboard and console helpers the program calls through DOS and the BIOS:
// keyboard status and reads through the program's keyboard filter (which
// swallows Ctrl-C, Ctrl-2 and Ctrl-S and turns Ctrl-P into the character
// 0x1C while the program holds the keyboard vector), the key flush, the
// DOS-not-busy wait, clear screen, cursor position and shapes, line wrap.
#include <cstdint>

namespace zt {

struct Program;

// A key as the program reads it: a character, or for an extended key (the
// character byte 0 or 0xE0) its scan code.
struct KeyPress {
  uint8_t ch = 0;
  uint8_t scan = 0;
  bool extended = false;
  // Returns the scan code for an extended key, else the character.
  uint8_t code() const { return extended ? scan : ch; }
  bool is_char(uint8_t c) const { return !extended && ch == c; }
  bool is_ext(uint8_t s) const { return extended && scan == s; }
};

// DOS function 0x0B: returns true when a key waits.
bool key_waiting(Program& p);
// BIOS read key (waits for one); returns the key word.
uint16_t read_key_word(Program& p);
// Reads one key (waits for one).
KeyPress read_key(Program& p);
// Returns the key word as a KeyPress.
KeyPress key_of(uint16_t word);
// DOS function 0x0C: discards pending keystrokes.
void flush_keys(Program& p);
// BIOS function 5: puts a key word into the keyboard buffer.
void stuff_key(Program& p, uint16_t word);
// Waits until DOS is not busy (nothing to wait for here).
void wait_dos_idle(Program& p);

// Clears the screen with attribute 0x07 and homes the cursor.
void clear_screen(Program& p);
// Sets the cursor; row and column count from 1 (row 26 hides it).
void set_cursor(Program& p, int row, int col);
// Cursor shapes: block (scan lines 0-8) and normal (8-8).
void cursor_block(Program& p);
void cursor_normal(Program& p);
// ESC [ = 7 h / l through DOS character output.
void line_wrap(Program& p, bool on);

}  // namespace zt
