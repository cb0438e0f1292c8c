#pragma once
// The display kind chosen at start and the attribute sets every screen uses.
#include <cstdint>

namespace zt {

// One attribute set: foreground 0-7, background 0-7, intensity 0/1, blink 0/1.
struct AttrSet {
  int fg = 7, bg = 0, bright = 0, blink = 0;
  // Returns the PC text attribute byte of the set.
  constexpr uint8_t byte() const {
    return static_cast<uint8_t>((fg & 7) | ((bright & 1) << 3) | ((bg & 7) << 4) | ((blink & 1) << 7));
  }
};

struct DisplayState {
  uint16_t video_segment = 0xB800;  // 0xB800 colour, 0xB000 monochrome
  bool colour = true;               // colour attribute sets in use
  int snow = 2;                     // 2 direct writing, 1 retrace waits ("/snow")
  bool comp = false;                // "/comp" given
  AttrSet heading, frame, type, port_editor, notice, server, marker, highlight, receive;
  int fkey_background = 7;          // row 25's background; changed while auto-saving
};

// Fills in the attribute sets for the display kind.
void choose_attribute_sets(DisplayState& d);

}  // namespace zt
