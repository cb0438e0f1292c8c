/*
 * Encodes the 256 codes into a static table on the first call, so later calls only return views
 * into it, without allocating.
 */
#include "platform/linux/term_cp437.h"

#include <array>
#include <string>

#include "platform/cp437.h"

namespace zt {

namespace {

struct GlyphTable {
  std::array<char, 256 * 4> bytes{};
  std::array<uint8_t, 256> length{};

  GlyphTable() {
    for (int c = 0; c < 256; ++c) {
      char32_t u = c == 0 ? U' ' : cp437_to_unicode(static_cast<uint8_t>(c));
      if (u < 0x20 || u == 0x7F) u = U' ';  // never a control byte on the wire
      std::string s;
      append_utf8(s, u);
      length[c] = static_cast<uint8_t>(s.size());
      // Each code has a fixed 4-byte slot, so length marks where its text ends: 0xDB (U+2588) puts
      // 3 bytes at offset 876.
      s.copy(bytes.data() + c * 4, s.size());
    }
  }
};

const GlyphTable& table() {
  static const GlyphTable t;
  return t;
}

}  // namespace

std::string_view cp437_glyph_utf8(uint8_t c) {
  const GlyphTable& t = table();
  return std::string_view(t.bytes.data() + c * 4, t.length[c]);
}

}  // namespace zt
