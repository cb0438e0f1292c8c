// The UTF-8 text the terminal is sent for CP437 screen codes.
#include <gtest/gtest.h>

#include <string>

#include "platform/linux/term_cp437.h"

namespace zt {
namespace {

TEST(TermCp437, GlyphsOfScreenCodes) {
  struct Case {
    uint8_t code;
    const char* utf8;
  };
  const Case cases[] = {
      {0x00, " "},             // code 0 is a blank
      {0x01, "\u263A"},        // smiling face
      {0x04, "\u2666"},        // diamond
      {0x0A, "\u25D9"},        // not a line feed on the screen
      {0x1B, "\u2190"},        // not an escape either
      {0x7F, "\u2302"},        // house
      {'A', "A"},
      {0xB0, "\u2591"},        // light shade
      {0xC4, "\u2500"},        // single horizontal line
      {0xC9, "\u2554"},        // double top-left corner
      {0xCD, "\u2550"},        // double horizontal line
      {0xDB, "\u2588"},        // full block
      {0xE1, "\u00DF"},        // sharp s / beta
      {0xFF, "\u00A0"},        // no-break space
  };
  for (const Case& c : cases) EXPECT_EQ(std::string(cp437_glyph_utf8(c.code)), c.utf8) << int(c.code);
}

TEST(TermCp437, NoCodeSendsAControlByte) {
  for (int c = 0; c < 256; ++c) {
    std::string_view g = cp437_glyph_utf8(static_cast<uint8_t>(c));
    ASSERT_FALSE(g.empty()) << c;
    for (char b : g) EXPECT_FALSE(static_cast<uint8_t>(b) < 0x20 || b == 0x7F) << c;
  }
}

}  // namespace
}  // namespace zt
