#pragma once
// Reading UTF-8 one character at a time, strictly: a byte that begins no
// character, or a character whose continuation bytes are missing or broken,
// gives no character, and reading goes on from the byte that broke it.
#include <cstdint>

namespace zt {

// Decodes the character at p (bounded by end, p < end) into *u and moves p
// past it; returns false for a bad one (p then past its good bytes only).
inline bool next_utf8(const uint8_t*& p, const uint8_t* end, char32_t* u) {
  const uint8_t b = *p++;
  const int more = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
  if (more < 0) return false;
  char32_t v = more == 0 ? b : more == 1 ? (b & 0x1F) : more == 2 ? (b & 0x0F) : (b & 0x07);
  for (int i = 0; i < more; ++i) {
    if (p >= end || (*p & 0xC0) != 0x80) return false;
    v = v << 6 | (*p++ & 0x3F);
  }
  *u = v;
  return true;
}

}  // namespace zt
