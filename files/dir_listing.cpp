// The directory display's table: the pattern searched for, entry fields, order and
// the free-space figure.
#include "files/dir_listing.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace zt {

namespace {

// Returns a count in `width` characters, right-aligned: the number itself
// when it fits, else whole kilobytes (1,024 bytes), megabytes, ... with
// their letter, rounded down so that the figure is never more than there
// is.
//
// Departure: a figure with more digits than its field shows in units
// instead of keeping its last digits (a size of more than 8 digits) or
// running over its field (a free space of more than 9 digits, which DOS
// never reported): either would show a wrong figure.
std::string scaled_figure(uint64_t n, int width) {
  char text[32];
  uint64_t limit = 1;
  for (int i = 0; i < width; ++i) limit *= 10;
  if (n < limit) {
    std::snprintf(text, sizeof text, "%*llu", width, static_cast<unsigned long long>(n));
    return text;
  }
  const char* unit = "KMGTPE";
  n /= 1024;
  while (n >= limit / 10 && unit[1]) {
    n /= 1024;
    ++unit;
  }
  std::snprintf(text, sizeof text, "%*llu%c", width - 1, static_cast<unsigned long long>(n), *unit);
  return text;
}

// Copies a text into a NUL-terminated field of `size` bytes, cut to fit.
void copy_field(char* field, size_t size, const std::string& text) {
  size_t n = std::min(text.size(), size - 1);
  std::memcpy(field, text.data(), n);
  field[n] = 0;
}

}  // namespace

std::string resolved_spec(const std::string& path) {
  std::string spec = path;
  if (spec.empty() || spec.back() != '\\') spec += '\\';
  spec += "????????.???";
  for (size_t at = 0; (at = spec.find("\\..\\", at)) != std::string::npos;) {
    bool bare = at == 0 || (at == 2 && spec[1] == ':');
    if (bare) {
      spec.erase(at, 3);  // the folder above a drive's root is the root
      continue;
    }
    size_t folder = spec.rfind('\\', at - 1);
    size_t from = folder == std::string::npos ? (spec[1] == ':' ? 2 : 0) : folder + 1;
    std::string name = spec.substr(from, at - from);
    if (name == ".." || name == ".") {
      // Departure: "..\..\" goes up twice; it is left for the DOS path
      // resolution instead of being taken back to the folder it starts in.
      ++at;
      continue;
    }
    spec.erase(from, at + 4 - from);
    at = from > 0 ? from - 1 : 0;
  }
  return spec;
}

std::string search_spec(const std::string& path) {
  std::string spec = resolved_spec(path);
  for (auto& c : spec) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return spec;
}

DirEntry dir_entry(const FindData& found) {
  DirEntry e;
  const std::string& n = found.short_name;
  std::string name;
  if (found.attributes & (kAttrDirectory | kAttrVolume)) {
    name = n;
  } else {
    size_t dot = n.find('.');
    std::string base = n.substr(0, dot);
    std::string ext = dot == std::string::npos ? std::string() : n.substr(dot + 1);
    name = base + std::string(base.size() < 9 ? 9 - base.size() : 0, ' ') + ext;
  }
  name.resize(12, ' ');
  copy_field(e.name, sizeof e.name, name);

  if (found.attributes & kAttrDirectory) copy_field(e.size, sizeof e.size, "  <DIR> ");
  else if (found.attributes & kAttrVolume) copy_field(e.size, sizeof e.size, "  <VOL> ");
  else if (found.host_size == 0) copy_field(e.size, sizeof e.size, std::string(8, ' '));
  else copy_field(e.size, sizeof e.size, scaled_figure(found.host_size, 8));

  int day = found.dos_date & 0x1F, month = (found.dos_date >> 5) & 0x0F, year = (found.dos_date >> 9) + 1980;
  std::snprintf(e.date, sizeof e.date, "%02d/%02d/%02d", month, day, year % 100);
  int hour = found.dos_time >> 11, minute = (found.dos_time >> 5) & 0x3F;
  int shown = hour % 12 == 0 ? 12 : hour % 12;
  std::snprintf(e.time, sizeof e.time, "%02d:%02d %s", shown, minute, hour < 12 ? "am" : "pm");
  return e;
}

void sort_listing(DirListing& listing) {
  auto begin = listing.order.begin(), end = begin + listing.count;
  std::stable_sort(begin, end, [&](int a, int b) {
    const char* na = listing.entries[a].name;
    const char* nb = listing.entries[b].name;
    bool da = na[0] == '.', db = nb[0] == '.';
    if (da || db) return da && !db;
    return std::memcmp(na, nb, 12) < 0;
  });
}

std::string free_space_figure(int64_t bytes) { return scaled_figure(bytes < 0 ? 0 : static_cast<uint64_t>(bytes), 9); }

std::string entry_text(const DirEntry& e) {
  return std::string(e.name) + e.size + " " + e.date + " " + e.time;
}

}  // namespace zt
