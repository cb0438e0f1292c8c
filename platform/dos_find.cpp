// DOS find first/next: the wild cards of a DOS search, the attributes of
// host entries, their DOS date and time, and the volume label.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <ctime>

#include "platform/dos.h"
#include "platform/dos_internal.h"

namespace zt {

using dos_detail::join;

namespace {

// Matches one part (name or extension) of a DOS name against the same part
// of a pattern. "*" takes the rest of the part; "?" takes one character or
// nothing once the name has run out. A pattern part that fills its whole
// field (8 for names, 3 for extensions) and ends in "?" also takes the rest
// of a longer host name, so "????????.???" matches long names as "*.*" does.
bool part_matches(const std::string& pat, const std::string& s, size_t field) {
  size_t j = 0;
  for (size_t i = 0; i < pat.size(); ++i) {
    char p = pat[i];
    if (p == '*') return true;
    if (p == '?') {
      if (j < s.size()) ++j;
      continue;
    }
    if (j >= s.size() ||
        std::tolower(static_cast<unsigned char>(p)) != std::tolower(static_cast<unsigned char>(s[j])))
      return false;
    ++j;
  }
  if (j == s.size()) return true;
  return !pat.empty() && pat.back() == '?' && pat.size() >= field;
}

// Splits a name at its last full stop into name and extension; "." and
// ".." and names whose only full stop leads have no extension.
void split_name(const std::string& n, std::string& base, std::string& ext) {
  size_t dot = n.rfind('.');
  if (n == "." || n == ".." || dot == std::string::npos || dot == 0) {
    base = n;
    ext.clear();
  } else {
    base = n.substr(0, dot);
    ext = n.substr(dot + 1);
  }
}

// Fills the DOS date and time from a host modification time (local time,
// or UTC as the search asks); times before 1980 show as 1 January 1980,
// 00:00.
void set_dos_time(FindData* d, time_t t) {
  struct tm lt;
  if (!(d->utc ? gmtime_r(&t, &lt) : localtime_r(&t, &lt)) || lt.tm_year < 80) {
    d->dos_date = (1 << 5) | 1;
    d->dos_time = 0;
    return;
  }
  int year = std::min(lt.tm_year - 80, 127);
  d->dos_date = static_cast<uint16_t>((year << 9) | ((lt.tm_mon + 1) << 5) | lt.tm_mday);
  d->dos_time = static_cast<uint16_t>((lt.tm_hour << 11) | (lt.tm_min << 5) | (lt.tm_sec / 2));
}

bool name_less(const std::string& a, const std::string& b) {
  // "." and ".." first, then without regard to case, then by bytes.
  bool da = a == "." || a == "..", db = b == "." || b == "..";
  if (da != db) return da;
  std::string la = a, lb = b;
  for (auto& c : la) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (auto& c : lb) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return la != lb ? la < lb : a < b;
}

constexpr const char* kVolumeMarker = "\x01volume";

}  // namespace

bool dos_name_matches(const std::string& pattern, const std::string& name) {
  std::string pb, pe, nb, ne;
  split_name(pattern, pb, pe);
  if (pattern.find('.') == std::string::npos) pe.clear();
  split_name(name, nb, ne);
  return part_matches(pb, nb, 8) && part_matches(pe, ne, 3);
}

// The volume label: the drive root's folder name upper-cased (at most 11
// characters, "_" for a byte that is not printable ASCII), or "ZEPHTRON"
// for a drive at the host root.
static std::string volume_label(const std::string& root) {
  std::string base = root.substr(root.rfind('/') + 1);
  if (base.empty()) return "ZEPHTRON";
  std::string out;
  for (unsigned char c : base.substr(0, 11))
    out += c > 32 && c < 127 ? static_cast<char>(std::toupper(c)) : '_';
  return out;
}

static bool take_next(FindData* dta);

bool Dos::find_first(const std::string& pattern, uint8_t attributes, FindData* dta) {
  // The folder part resolves as any path; the last component is the pattern.
  std::string spec = pattern;
  size_t cut = spec.find_last_of("\\/");
  std::string folder, name;
  if (cut != std::string::npos) {
    folder = spec.substr(0, cut + 1);
    name = spec.substr(cut + 1);
  } else if (spec.size() >= 2 && spec[1] == ':') {
    folder = spec.substr(0, 2);
    name = spec.substr(2);
  } else {
    name = spec;
  }
  if (name.empty()) return false;
  char letter = static_cast<char>('A' + m_drive);
  if (folder.size() >= 2 && folder[1] == ':') letter = static_cast<char>(std::toupper(static_cast<unsigned char>(folder[0])));
  std::string dir = host_path(folder.empty() ? std::string(".") : folder);
  std::string root = m_impl->root(letter);

  dta->pending.clear();
  dta->host_dir = dir;
  dta->search_attributes = attributes;
  dta->pattern = name;
  dta->utc = m_utc;

  // Volume only: the drive's label and nothing else. Otherwise the label
  // comes first when asked for in the root of the drive.
  if (attributes == kAttrVolume) {
    dta->pending.emplace_back(kVolumeMarker, "");
    dta->host_dir = root;
    return take_next(dta);
  }
  if (int err = planned_fault(DosCall::kFindFirst)) {
    raise(err);
    return false;
  }
  int err = 0;
  std::vector<std::string> all = dos_detail::folder_entries(dir, &err);
  if (err != 0) {
    raise(err);
    return false;
  }
  if (dir != root) all.insert(all.begin(), {".", ".."});  // the root has neither
  std::vector<std::string> shorts = dos_short_names(all);
  std::vector<size_t> found;
  for (size_t i = 0; i < all.size(); ++i)
    if (dos_name_matches(name, all[i]) || dos_name_matches(name, shorts[i])) found.push_back(i);
  std::sort(found.begin(), found.end(), [&](size_t a, size_t b) { return name_less(all[a], all[b]); });
  if ((attributes & kAttrVolume) && dir == root) dta->pending.emplace_back(kVolumeMarker, "");
  for (size_t i : found) dta->pending.emplace_back(all[i], shorts[i]);
  return take_next(dta);
}

// Fills the transfer area with the next pending entry that the search's
// attributes admit; returns false when none is left.
static bool take_next(FindData* dta) {
  while (!dta->pending.empty()) {
    auto [n, short_name] = dta->pending.front();
    dta->pending.erase(dta->pending.begin());
    if (n == kVolumeMarker) {
      dta->name = dta->short_name = volume_label(dta->host_dir);
      dta->attributes = kAttrVolume;
      dta->size = 0;
      dta->host_size = 0;
      struct stat st;
      set_dos_time(dta, stat(dta->host_dir.c_str(), &st) == 0 ? st.st_mtime : 0);
      return true;
    }
    std::string full = join(dta->host_dir, {n});
    struct stat st;
    if (stat(full.c_str(), &st) != 0) continue;  // vanished or a broken link
    uint8_t attr = 0;
    if (S_ISDIR(st.st_mode)) {
      attr |= kAttrDirectory;
    } else if (S_ISREG(st.st_mode)) {
      attr |= kAttrArchive;
    } else {
      attr |= kAttrSystem;  // devices, pipes, sockets
    }
    if (n[0] == '.' && n != "." && n != "..") attr |= kAttrHidden;
    if (access(full.c_str(), W_OK) != 0) attr |= kAttrReadOnly;
    // Normal files always; hidden, system and directory entries only when
    // asked for, as DOS does.
    uint8_t extra = attr & (kAttrHidden | kAttrSystem | kAttrDirectory);
    if ((extra & ~dta->search_attributes) != 0) continue;
    dta->name = n;
    dta->short_name = short_name;
    dta->attributes = attr;
    dta->size = st.st_size > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<uint32_t>(st.st_size);
    dta->host_size = st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
    set_dos_time(dta, st.st_mtime);
    return true;
  }
  return false;
}

bool Dos::find_next(FindData* dta) {
  if (int err = planned_fault(DosCall::kFindNext)) {
    raise(err);
    return false;
  }
  return take_next(dta);
}

}  // namespace zt
