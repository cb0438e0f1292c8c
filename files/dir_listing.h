#pragma once
// The directory display's table: the search pattern built from a
// path, an entry's four fields as the listing shows them, the order by
// name, and the free-space figure.
#include <array>
#include <cstdint>
#include <string>

#include "platform/dos.h"

namespace zt {

constexpr int kDirEntries = 200;
constexpr int kDirPerPage = 12;

// One listed entry: four NUL-terminated fields.
struct DirEntry {
  char time[9] = {};  // "03:45 pm"
  char date[9] = {};  // "01/15/93"
  char size[9] = {};  // "    1234", "  <DIR> ", "  <VOL> "
  char name[13] = {}; // "README   TXT", "SUB         "
};

struct DirListing {
  std::array<DirEntry, kDirEntries> entries;
  std::array<int, kDirEntries> order{};  // entry numbers in name order
  int count = 0;
  int page = 0;
  int64_t free_bytes = 0;
  int last_page() const { return count > 0 ? (count - 1) / kDirPerPage : 0; }
};

// Returns the search pattern for a path as typed: the path, a
// backslash unless it ends with one, "????????.???"; every "\..\"
// resolved with the folder name before it (after a bare drive or at the
// start only the "\.." goes).
std::string resolved_spec(const std::string& path);
// Returns resolved_spec upper-cased: the filespec searched for.
std::string search_spec(const std::string& path);

// Returns an entry's fields for a search match.
DirEntry dir_entry(const FindData& found);

// Sorts the order by the 12-character names, byte by byte; names that
// begin with a full stop ("." and "..") stay in front in their order.
void sort_listing(DirListing& listing);

// Returns the free bytes in the nine characters of the "BYTE FREE"
// field: the number of bytes up to 999,999,999; above that the number of
// whole kilobytes (1,024 bytes) with "K", megabytes with "M" or gigabytes
// with "G", in the first of them that fits, so that the figure is never
// more than there is. An unknown figure (-1) shows as 0.
std::string free_space_figure(int64_t bytes);

// Returns an entry's text on the listing (38 characters: name, size,
// date, time).
std::string entry_text(const DirEntry& e);

}  // namespace zt
