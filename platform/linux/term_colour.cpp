#include "platform/linux/term_colour.h"

#include <array>
#include <cstdlib>

namespace zt {

namespace {

// The levels of each component of the 256-colour palette's cube (entries
// 16-231, 16 + 36 r + 6 g + b) and its grey ramp (232-255: 8 + 10 i).
constexpr std::array<int, 6> kCubeLevels = {0, 95, 135, 175, 215, 255};
constexpr int kCubeBase = 16, kGreyBase = 232, kGreys = 24;

void append_number(std::string& o, int n) { o += std::to_string(n); }

int square(int v) { return v * v; }

int distance(Rgb a, Rgb b) { return square(a.r - b.r) + square(a.g - b.g) + square(a.b - b.b); }

// The cube level nearest to a component.
int nearest_level(int v) {
  int best = 0;
  for (int i = 1; i < static_cast<int>(kCubeLevels.size()); ++i)
    if (std::abs(kCubeLevels[i] - v) < std::abs(kCubeLevels[best] - v)) best = i;
  return best;
}

Rgb level_rgb(int r, int g, int b) {
  return {static_cast<uint8_t>(kCubeLevels[r]), static_cast<uint8_t>(kCubeLevels[g]),
          static_cast<uint8_t>(kCubeLevels[b])};
}

Rgb grey_rgb(int i) {
  const uint8_t v = static_cast<uint8_t>(8 + 10 * i);
  return {v, v, v};
}

// PC colour number to ANSI colour number: bits 0 (blue) and 2 (red) swap.
int ansi_colour(int pc) { return ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2); }

void append_pc_colour(std::string& o, int pc, bool background, ColourDepth depth) {
  if (depth == ColourDepth::Ansi16) {
    if (pc & 8) o += background ? "10" : "9";
    else o += background ? '4' : '3';
    o.push_back(static_cast<char>('0' + ansi_colour(pc & 7)));
    return;
  }
  append_colour(o, kPcPalette[pc & 15], background, depth);
}

}  // namespace

ColourDepth colour_depth(std::string_view colorterm, bool terminfo_rgb, int terminfo_colours) {
  if (colorterm == "truecolor" || colorterm == "24bit" || terminfo_rgb || terminfo_colours >= (1 << 24))
    return ColourDepth::Direct;
  if (terminfo_colours >= 256) return ColourDepth::Cube256;
  return ColourDepth::Ansi16;
}

int nearest_256(Rgb c) {
  // With distance summed over the components, the nearest cube colour has
  // each component at its nearest level.
  const int r = nearest_level(c.r), g = nearest_level(c.g), b = nearest_level(c.b);
  const int cube = kCubeBase + 36 * r + 6 * g + b;
  const int cube_distance = distance(c, level_rgb(r, g, b));
  int grey = 0;
  for (int i = 1; i < kGreys; ++i)
    if (distance(c, grey_rgb(i)) < distance(c, grey_rgb(grey))) grey = i;
  return distance(c, grey_rgb(grey)) < cube_distance ? kGreyBase + grey : cube;
}

int nearest_pc_colour(Rgb c) {
  int best = 0;
  for (int i = 1; i < static_cast<int>(kPcPalette.size()); ++i)
    if (distance(c, kPcPalette[i]) < distance(c, kPcPalette[best])) best = i;
  return best;
}

void append_colour(std::string& o, Rgb c, bool background, ColourDepth depth) {
  switch (depth) {
    case ColourDepth::Ansi16:
      append_pc_colour(o, nearest_pc_colour(c), background, depth);
      return;
    case ColourDepth::Cube256:
      o += background ? "48;5;" : "38;5;";
      append_number(o, nearest_256(c));
      return;
    case ColourDepth::Direct:
      o += background ? "48;2;" : "38;2;";
      append_number(o, c.r);
      o += ';';
      append_number(o, c.g);
      o += ';';
      append_number(o, c.b);
      return;
  }
}

namespace {

// What an attribute byte is drawn with: the colours as PC colour numbers,
// bold (the console's bright foreground) and blink.
struct Rendition {
  int fg = 0, bg = 0;
  bool bold = false, blink = false;
};

Rendition rendition(uint8_t attr, bool blink_mode, ColourDepth depth, bool linux_console) {
  const bool bit7 = attr & 0x80;
  Rendition r;
  if (depth == ColourDepth::Ansi16 && linux_console) {
    // The console shows bold as bright and has no bright backgrounds: bit
    // 7 blinks there whatever the mode (the console itself may show the
    // blink as a bright background).
    r.bold = attr & 0x08;
    r.fg = attr & 0x07;
    r.bg = (attr >> 4) & 0x07;
    r.blink = bit7;
  } else {
    r.fg = attr & 0x0F;
    r.bg = (attr >> 4) & (blink_mode ? 0x07 : 0x0F);
    r.blink = bit7 && blink_mode;
  }
  return r;
}

// Appends the parameters that take the terminal from `from` to `to` (all
// of them after a reset when from is null), separated by ';'.
void append_rendition(std::string& o, const Rendition* from, const Rendition& to, ColourDepth depth) {
  bool first = true;
  auto sep = [&] {
    if (!first) o += ';';
    first = false;
  };
  if (!from) {
    o += '0';
    first = false;
  }
  if (from ? from->bold != to.bold : to.bold) sep(), o += to.bold ? "1" : "22";
  if (!from || from->fg != to.fg) sep(), append_pc_colour(o, to.fg, false, depth);
  if (!from || from->bg != to.bg) sep(), append_pc_colour(o, to.bg, true, depth);
  if (from ? from->blink != to.blink : to.blink) sep(), o += to.blink ? "5" : "25";
}

}  // namespace

void append_attribute_sgr(std::string& o, uint8_t attr, bool blink_mode, ColourDepth depth, bool linux_console) {
  o += "\x1b[";
  append_rendition(o, nullptr, rendition(attr, blink_mode, depth, linux_console), depth);
  o += 'm';
}

void append_attribute_change(std::string& o, uint8_t from, uint8_t to, bool blink_mode, ColourDepth depth,
                             bool linux_console) {
  const Rendition a = rendition(from, blink_mode, depth, linux_console);
  const Rendition b = rendition(to, blink_mode, depth, linux_console);
  if (a.fg == b.fg && a.bg == b.bg && a.bold == b.bold && a.blink == b.blink) return;
  o += "\x1b[";
  append_rendition(o, &a, b, depth);
  o += 'm';
}

}  // namespace zt
