// PSF console fonts: the header, the glyphs and the Unicode table.
#include "platform/linux/psf_font.h"

#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "platform/cp437.h"
#include "platform/utf8.h"

namespace zt {

namespace {

// Loads a PSF console font and fills a CellFont with one bitmap per CP437 code. The file is read
// whole into memory, inflated if need be, and either header version is reduced to the same few
// values: glyph count, size, offset and table kind. The Unicode table behind the glyphs is then
// turned into a map from character to glyph number, which each code is looked up in. All checks
// come before the first write to the caller's font, so a failed load leaves it as it was.
constexpr uint8_t kPsf1Magic[2] = {0x36, 0x04};
constexpr uint8_t kPsf1Mode512 = 0x01, kPsf1ModeTable = 0x02;
constexpr uint16_t kPsf1Separator = 0xFFFF, kPsf1StartSequence = 0xFFFE;

constexpr uint8_t kPsf2Magic[4] = {0x72, 0xB5, 0x4A, 0x86};
constexpr uint32_t kPsf2HasTable = 0x01;
constexpr uint8_t kPsf2Separator = 0xFF, kPsf2StartSequence = 0xFE;

constexpr size_t kMaxFontBytes = 4 << 20;

// The top byte is widened before the shift, since a value of 0x80 or more shifted by 24 would not
// fit a signed int. The caller must have four bytes at p.
uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// Reads the whole file, inflating it when it is gzipped.
bool read_all(const std::string& path, std::vector<uint8_t>& out, std::string& error) {
  gzFile f = gzopen(path.c_str(), "rb");
  if (!f) {
    error = std::strerror(errno ? errno : ENOENT);
    return false;
  }
  uint8_t buf[65536];
  for (;;) {
    int n = gzread(f, buf, sizeof buf);
    if (n < 0) {
      int code = 0;
      // The message belongs to f, so it is copied before gzclose frees it.
      error = gzerror(f, &code);
      gzclose(f);
      return false;
    }
    if (n == 0) break;
    out.insert(out.end(), buf, buf + n);
    // Counts inflated bytes, so a small compressed file cannot fill memory; the buffer passes the
    // limit by less than one read.
    if (out.size() > kMaxFontBytes) {
      gzclose(f);
      error = "too large for a console font";
      return false;
    }
  }
  gzclose(f);
  return true;
}

// Stand-ins for characters a console font may lack.
char32_t stand_in(char32_t u) {
  switch (u) {
    case 0x2219: return 0x00B7;  // bullet operator: middle dot
    case 0x00B7: return 0x2219;
    case 0x03B2: return 0x00DF;
    case 0x00DF: return 0x03B2;  // sharp s, as code 0xE1 is often drawn
    case 0x2126: return 0x03A9;
    case 0x03A9: return 0x2126;
    case 0x00B5: return 0x03BC;
    case 0x2205: return 0x03C6;
    case 0x220A: return 0x03B5;
    default: return 0;
  }
}

}  // namespace

std::string load_cp437_font(const std::string& path, CellFont& out) {
  std::vector<uint8_t> data;
  std::string error;
  if (!read_all(path, data, error)) return "cannot read the console font '" + path + "': " + error;
  const std::string bad = "the console font '" + path + "' ";

  uint32_t count = 0, glyph_bytes = 0, height = 0, width = 8;
  size_t glyphs_at = 0;
  bool has_table = false, wide_table = false;
  if (data.size() >= 32 && std::memcmp(data.data(), kPsf2Magic, 4) == 0) {
    const uint8_t* h = data.data();
    glyphs_at = le32(h + 8);
    has_table = le32(h + 12) & kPsf2HasTable;
    count = le32(h + 16);
    glyph_bytes = le32(h + 20);
    height = le32(h + 24);
    width = le32(h + 28);
    wide_table = true;
  } else if (data.size() >= 4 && std::memcmp(data.data(), kPsf1Magic, 2) == 0) {
    const uint8_t mode = data[2];
    // This header gives no width, so width keeps its preset 8, and at one byte a row the glyph's
    // bytes equal its height.
    count = (mode & kPsf1Mode512) ? 512 : 256;
    glyph_bytes = height = data[3];
    has_table = mode & kPsf1ModeTable;
    glyphs_at = 4;
  } else {
    return bad + "is no PSF font";
  }
  if (width != CellFont::kWidth || height != CellFont::kHeight || glyph_bytes != CellFont::kHeight)
    return bad + "has " + std::to_string(width) + " x " + std::to_string(height) + " glyphs, not 8 x 16";
  // The offset is compared first because the unsigned subtraction below would wrap if it lay past
  // the end. With 256 glyphs of 16 bytes after a 4-byte header, the file needs at least 4100
  // bytes.
  if (count == 0 || count > 65536 || glyphs_at > data.size() ||
      data.size() - glyphs_at < static_cast<size_t>(count) * glyph_bytes)
    return bad + "is cut short";
  if (!has_table) return bad + "has no Unicode table";

  // The table: for each glyph in turn, the characters it shows, then a
  // separator; a sequence (a character with combining marks) starts with
  // its own marker and is not a single character.
  std::unordered_map<char32_t, uint32_t> index;
  const uint8_t* p = data.data() + glyphs_at + static_cast<size_t>(count) * glyph_bytes;
  const uint8_t* end = data.data() + data.size();
  // Each pass must consume exactly one glyph's entry up to its separator, or every later character
  // would map to the wrong glyph.
  for (uint32_t g = 0; g < count && p < end; ++g) {
    bool in_sequence = false;
    while (p < end) {
      char32_t u;
      if (wide_table) {
        if (*p == kPsf2Separator) { ++p; break; }
        if (*p == kPsf2StartSequence) { ++p; in_sequence = true; continue; }
        if (!next_utf8(p, end, &u)) u = 0;
      } else {
        if (end - p < 2) { p = end; break; }
        uint16_t v = static_cast<uint16_t>(p[0] | p[1] << 8);
        p += 2;
        if (v == kPsf1Separator) break;
        if (v == kPsf1StartSequence) { in_sequence = true; continue; }
        u = v;
      }
      // When several glyphs claim a character, emplace keeps the first.
      if (!in_sequence && u) index.emplace(u, g);
    }
  }

  auto glyph_of = [&](char32_t u) -> const uint8_t* {
    auto it = index.find(u);
    // Only one step is taken, so pairs that name each other cannot loop.
    if (it == index.end() && stand_in(u)) it = index.find(stand_in(u));
    if (it == index.end()) return nullptr;
    return data.data() + glyphs_at + static_cast<size_t>(it->second) * glyph_bytes;
  };
  if (!glyph_of(U'A') || !glyph_of(0x2550)) return bad + "lacks the characters of code page 437";
  for (int c = 0; c < 256; ++c) {
    // Cleared first, so a reused CellFont keeps no old glyph where the font lacks one.
    out.glyph[c].fill(0);
    if (c == 0 || c == 0xFF) continue;  // blank on the PC (0xFF a no-break space)
    if (const uint8_t* g = glyph_of(cp437_to_unicode(static_cast<uint8_t>(c))))
      std::memcpy(out.glyph[c].data(), g, CellFont::kHeight);
  }
  return "";
}

}  // namespace zt
