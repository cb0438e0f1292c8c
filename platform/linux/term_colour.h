#pragma once
// Colours in the terminal: how many the terminal says it can show, and the
// SGR sequences that draw a colour at that depth. The PC's sixteen text
// colours are drawn as the adapter's own palette (pc_palette.h) where the
// terminal has more than the sixteen ANSI colours, whose shades every
// terminal picks for itself (a default xterm's "brown" is CDCD00).
//
// For any part of the front end that draws colours of its own (a spectrum,
// a bar): take the depth from TermCaps::colours (or TerminalUi::colour_depth())
// and write
//   o += "\x1b[";
//   append_colour(o, rgb, /*background=*/false, depth);
//   o += 'm';
// which gives the colour itself, the nearest of the 256-colour palette or
// the nearest of the sixteen.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/pc_palette.h"

namespace zt {

enum class ColourDepth : uint8_t {
  Ansi16,   // SGR 30-37, 90-97, 40-47, 100-107
  Cube256,  // SGR 38;5;N: xterm's 6 x 6 x 6 cube and grey ramp (16-255)
  Direct,   // SGR 38;2;R;G;B
};

// Returns the depth from what the terminal reports: Direct when COLORTERM
// is "truecolor" or "24bit" or the terminfo entry has RGB or Tc (or 2^24
// colours), Cube256 when it has 256 colours or more, else Ansi16.
ColourDepth colour_depth(std::string_view colorterm, bool terminfo_rgb, int terminfo_colours);

// Returns the index (16-255) of the 256-colour palette nearest to c: the
// closer of the nearest cube colour and the nearest grey of the ramp
// (the entries 0-15 are the terminal's own, so never chosen).
int nearest_256(Rgb c);

// Returns the PC colour (0-15) nearest to c.
int nearest_pc_colour(Rgb c);

// Appends the SGR parameters for c as the foreground or background colour,
// without the CSI or the final "m": "38;2;170;85;0", "48;5;130", "33", "104".
void append_colour(std::string& o, Rgb c, bool background, ColourDepth depth);

// Appends the whole SGR sequence for a PC attribute byte (all else reset
// first). blink_mode: the adapter's blink bit, which makes attribute bit 7
// blink; without it bit 7 gives a bright background. linux_console: the
// console's sixteen colours, bright foreground by bold and bit 7 by blink.
void append_attribute_sgr(std::string& o, uint8_t attr, bool blink_mode, ColourDepth depth, bool linux_console);

// Appends the SGR sequence that changes a terminal drawing in attribute
// `from` (as append_attribute_sgr sent it, or changed to it by this) to
// attribute `to`: only the colours and flags that differ, nothing when
// none does.
void append_attribute_change(std::string& o, uint8_t from, uint8_t to, bool blink_mode, ColourDepth depth,
                             bool linux_console);

}  // namespace zt
