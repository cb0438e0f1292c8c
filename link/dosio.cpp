/*
 * Looks at and reads of the keyboard apply the same filter, active only while p.link.vectors_taken
 * is set; the screen helpers pass straight to the platform's video and console output.
 */
#include "link/dosio.h"

#include "frame/program.h"
#include "link/serial.h"

namespace zt {

namespace {

bool swallowed(uint16_t w) { return w == 0x2E03 || w == 0x0003 || w == 0x0300 || w == 0x1F13; }

}  // namespace

bool key_waiting(Program& p) {
  BiosKeyboard& k = p.pf.keyboard;
  uint16_t w = 0;
  while (k.status(&w)) {
    if (!p.link.vectors_taken) return true;
    // A swallowed word must be taken out here, or a caller told that a key waits would then block
    // in read_key_word().
    if (swallowed(w)) {
      k.read();
      continue;
    }
    if (w == 0x1910) {
      k.read();
      // The replacement no longer matches 0x1910, so the loop ends on it.
      k.stuff(0x001C);
      continue;
    }
    return true;
  }
  return false;
}

uint16_t read_key_word(Program& p) {
  BiosKeyboard& k = p.pf.keyboard;
  for (;;) {
    uint16_t w = k.read();
    if (!p.link.vectors_taken) return w;
    if (swallowed(w)) continue;
    // Reached only by words handed on; swallowed ones leave the printer's notice standing.
    printer_key_pressed(p);
    if (w == 0x1910) return 0x001C;
    return w;
  }
}

KeyPress key_of(uint16_t w) {
  KeyPress k;
  uint8_t ch = w & 0xFF;
  // For example, 0x3B00 gives extended with scan 0x3B, and ch stays 0.
  if (ch == 0 || ch == 0xE0) {
    k.extended = true;
    k.scan = w >> 8;
  } else {
    k.ch = ch;
    k.scan = w >> 8;
  }
  return k;
}

KeyPress read_key(Program& p) { return key_of(read_key_word(p)); }

void flush_keys(Program& p) { p.pf.keyboard.flush(); }

void stuff_key(Program& p, uint16_t word) { p.pf.keyboard.stuff(word); }

void wait_dos_idle(Program&) {}

void clear_screen(Program& p) {
  p.pf.video.scroll(true, 0, 0, 24, 79, 0, 0x07);
  p.pf.video.set_cursor(0, 0);
}

void set_cursor(Program& p, int row, int col) { p.pf.video.set_cursor(row - 1, col - 1); }

void cursor_block(Program& p) { p.pf.video.set_cursor_shape(0, 8); }

void cursor_normal(Program& p) { p.pf.video.set_cursor_shape(8, 8); }

void line_wrap(Program& p, bool on) { p.pf.ui.dos_output(on ? "\x1b[=7h" : "\x1b[=7l"); }

}  // namespace zt
