// Loading a file into the pix buffer by its name or pattern: the first
// match of the search, read whole up to the pix limit.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "frame/program.h"
#include "frame/status.h"
#include "transmit/pix.h"

namespace zt {

namespace {

// The failed load: the flag cleared, the load name emptied.
int load_failed(Program& p) {
  p.link.critical_error = 0;
  std::memset(p.pix.load_name, 0, sizeof p.pix.load_name);
  return 1;
}

}  // namespace

bool read_into_pix(Program& p, int handle) {
  // Departure: the file is read aside and copied in only when the read
  // went through, so that a read that fails part-way leaves the pix that
  // was loaded (and its length) whole instead of half overwritten.
  auto text = std::make_unique<uint8_t[]>(kPixLimit);
  p.link.critical_error = 0;
  int n = p.pf.dos.read(handle, text.get(), kPixLimit);
  if (n < 0 || p.link.critical_error) return false;
  std::memcpy(p.buf.pix.get(), text.get(), static_cast<size_t>(n));
  p.buf.pix_length = static_cast<uint16_t>(n);
  return true;
}

void pix_loaded(Program& p, const std::string& name) {
  PixState& x = p.pix;
  x.fill_start = x.fill_end = 0;
  std::memset(x.name, 0, sizeof x.name);
  std::strncpy(x.name, name.c_str(), sizeof x.name - 1);
  draw_pix_fields(p);
}

void set_pix_file(Program& p, const std::string& path) {
  size_t cut = path.find_last_of("\\/:");
  std::string dir = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
  while (!dir.empty() && (dir.back() == '\\' || dir.back() == '/')) dir.pop_back();
  std::snprintf(p.pix_file.dir, sizeof p.pix_file.dir, "%s", dir.c_str());
  std::snprintf(p.pix_file.path, sizeof p.pix_file.path, "%s", path.c_str());
}

int load_pix_file(Program& p) {
  PixState& x = p.pix;
  Dos& dos = p.pf.dos;
  FindData found;
  p.link.critical_error = 0;
  bool any = dos.find_first(x.load_name, 0, &found);
  // A critical error in the search leaves the flag and the name for the
  // caller to see.
  if (p.link.critical_error) return 1;
  if (!any) return load_failed(p);
  // The match under its DOS name: a host name that is no DOS name is
  // reached through its alias.
  std::string path = with_file_name(x.load_name, found.short_name);
  p.link.critical_error = 0;
  int handle = dos.open(path, kOpenRead);
  if (handle < 0) return load_failed(p);
  bool read = read_into_pix(p, handle);
  dos.close(handle);
  if (!read) return load_failed(p);
  std::memset(x.load_name, 0, sizeof x.load_name);
  pix_loaded(p, found.short_name);
  // Departure: the load also sets the pix path and directory (left to the
  // load menu otherwise): the editor would save this text to the path of
  // the file loaded before it.
  set_pix_file(p, path);
  return 0;
}

}  // namespace zt
