// Host names as DOS shows them: a DOS name upper-cased, any other under an
// 8.3 alias ("A_VERY~1.PIX"), and the lookup of a path component that
// finds a host entry by its exact name, its name in another case or its
// alias.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

#include "platform/dos.h"
#include "platform/dos_internal.h"

namespace zt {

namespace {

// The characters DOS allows in a name besides letters and digits.
bool dos_char(unsigned char c) {
  return std::isalnum(c) || (c < 128 && std::strchr("!#$%&'()-@^_`{}~", c) && c != 0);
}

std::string upper(const std::string& s) {
  std::string out = s;
  for (auto& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Returns whether a host name is a DOS name as it stands.
bool is_dos_name(const std::string& n) {
  if (n == "." || n == "..") return true;
  size_t dot = n.find('.');
  std::string base = n.substr(0, dot);
  std::string ext = dot == std::string::npos ? std::string() : n.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  if (dot != std::string::npos && ext.empty()) return false;  // a final full stop
  for (unsigned char c : base + ext)
    if (!dos_char(c)) return false;
  return true;
}

// Returns a name part in DOS characters: upper case, blanks and full stops
// left out, "_" for each other character DOS does not allow (one for each
// UTF-8 sequence).
std::string dos_part(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == ' ' || c == '.') continue;
    if (c >= 0xC0) {
      while (i + 1 < s.size() && (static_cast<unsigned char>(s[i + 1]) & 0xC0) == 0x80) ++i;
      out += '_';
    } else {
      out += dos_char(c) ? static_cast<char>(std::toupper(c)) : '_';
    }
  }
  return out;
}

}  // namespace

std::vector<std::string> dos_short_names(const std::vector<std::string>& host_names) {
  std::vector<size_t> order(host_names.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return host_names[a] < host_names[b]; });

  std::vector<std::string> out(host_names.size());
  std::unordered_set<std::string> taken;
  std::vector<size_t> aliased;
  for (size_t i : order) {
    const std::string& n = host_names[i];
    if (is_dos_name(n) && taken.insert(upper(n)).second) out[i] = upper(n);
    else aliased.push_back(i);
  }
  // Where each base and extension's numbering goes on, so that a folder of
  // many similar long names is numbered in one pass.
  std::unordered_map<std::string, int> next;
  for (size_t i : aliased) {
    std::string n = host_names[i];
    n.erase(0, n.find_first_not_of('.') == std::string::npos ? n.size() : n.find_first_not_of('.'));
    size_t dot = n.rfind('.');
    std::string base = dos_part(n.substr(0, dot));
    std::string ext = dot == std::string::npos ? std::string() : dos_part(n.substr(dot + 1)).substr(0, 3);
    if (base.empty()) base = "_";
    std::string key = base.substr(0, 6) + "." + ext;
    for (int k = next[key] + 1;; ++k) {
      std::string tail = "~" + std::to_string(k);
      std::string alias = base.substr(0, 8 - tail.size()) + tail + (ext.empty() ? "" : "." + ext);
      if (taken.insert(alias).second) {
        out[i] = alias;
        next[key] = k;
        break;
      }
    }
  }
  return out;
}

std::string with_file_name(const std::string& spec, const std::string& name) {
  size_t cut = spec.find_last_of("\\/:");
  return (cut == std::string::npos ? std::string() : spec.substr(0, cut + 1)) + name;
}

namespace dos_detail {

std::vector<std::string> folder_entries(const std::string& dir, int* err) {
  std::vector<std::string> names;
  *err = 0;
  DIR* d = opendir(dir.c_str());
  if (!d) {
    *err = errno;
    return names;
  }
  errno = 0;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(n);
    errno = 0;
  }
  *err = errno;
  closedir(d);
  return names;
}

std::string match_entry(const std::string& dir, const std::string& name) {
  struct stat st;
  if (lstat(join(dir, {name}).c_str(), &st) == 0) return name;
  int err = 0;
  std::vector<std::string> names = folder_entries(dir, &err);
  std::string wanted = upper(name);
  const std::string* found = nullptr;
  for (const auto& n : names)
    if (upper(n) == wanted && (!found || n < *found)) found = &n;
  if (found) return *found;
  if (name.find('~') == std::string::npos) return name;
  std::vector<std::string> shorts = dos_short_names(names);
  for (size_t i = 0; i < names.size(); ++i)
    if (shorts[i] == wanted) return names[i];
  return name;
}

}  // namespace dos_detail
}  // namespace zt
