#pragma once
// Code page 437, the character set of the PC's text screen: the Unicode
// character each code shows as (codes 1-31 and 0x7F as their glyphs), and
// the way back, so that screen texts can be written in UTF-8 source.
#include <cstdint>
#include <string>
#include <string_view>

namespace zt {

// Returns the Unicode code point that CP437 code c shows (0 shows as a blank).
char32_t cp437_to_unicode(uint8_t c);

// Returns the CP437 code of a Unicode code point, or '?' when it has none.
uint8_t unicode_to_cp437(char32_t u);

// Returns the UTF-8 text converted to CP437 bytes.
std::string cp437(std::string_view utf8);

// Returns a stable NUL-terminated CP437 copy of a UTF-8 literal (converted
// once per distinct pointer); for the fixed screen texts.
const char* cp(const char* utf8_literal);

// Returns the CP437 bytes converted to UTF-8.
std::string cp437_to_utf8(std::string_view bytes);

// Appends the UTF-8 encoding of a code point.
void append_utf8(std::string& out, char32_t u);

}  // namespace zt
