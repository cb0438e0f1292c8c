#pragma once
// The inside of the DOS file services, shared by its two source files
// (dos.cpp: paths, handles, errors; dos_find.cpp: find first/next).
#include <map>
#include <string>
#include <vector>

#include "platform/dos.h"

namespace zt {

struct Dos::Impl {
  std::map<char, std::string> drive_map;
  // Current directory of each drive, as host path components below the
  // drive's root.
  std::map<char, std::vector<std::string>> cwd;
  std::map<int, int> handles;  // DOS handle -> host descriptor
  // Handles of files they created -> the file's host path: its folder's
  // entry is what the first commit flushes.
  std::map<int, std::string> created;
  std::string start_dir;
  std::vector<DosFault> faults;  // planned host errors, in the order planned

  // Returns the host folder a drive letter maps to (no trailing slash
  // except for "/").
  std::string root(char letter) const {
    auto it = drive_map.find(letter);
    if (it == drive_map.end() || it->second.empty()) return "/";
    std::string r = it->second;
    while (r.size() > 1 && r.back() == '/') r.pop_back();
    return r;
  }

  int new_handle(int fd) {
    int h = 5;
    while (handles.count(h)) ++h;
    handles[h] = fd;
    return h;
  }

  // A handle for a file just created at host path `host`.
  int new_created_handle(int fd, const std::string& host) {
    int h = new_handle(fd);
    created[h] = host;
    return h;
  }

  int fd_of(int handle) const {
    auto it = handles.find(handle);
    return it == handles.end() ? -1 : it->second;
  }
};

namespace dos_detail {

// Returns the components of a path split at both separators, without
// empty ones.
std::vector<std::string> split_components(const std::string& s);

// Returns root and parts joined with "/".
std::string join(const std::string& root, const std::vector<std::string>& parts);

// Returns the names of a host folder's entries ("." and ".." left out), or
// sets *err and returns what was read when reading the folder failed.
std::vector<std::string> folder_entries(const std::string& dir, int* err);

// Returns the entry of host folder `dir` that `name` names: exactly if it
// exists, else the first in byte order equal without regard to case, else
// the entry whose alias it is, else `name` itself.
std::string match_entry(const std::string& dir, const std::string& name);

}  // namespace dos_detail
}  // namespace zt
