#pragma once
// The UTF-8 text a terminal is sent for each CP437 screen code: the PC's
// glyphs for the control codes 1-31 and 0x7F, the box and block characters
// and the rest of the upper half; code 0 shows as a blank. Built once.
#include <cstdint>
#include <string_view>

namespace zt {

// Returns the UTF-8 bytes that show CP437 code c (1 to 3 bytes).
std::string_view cp437_glyph_utf8(uint8_t c);

}  // namespace zt
