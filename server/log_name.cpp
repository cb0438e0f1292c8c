/*
 * Joins folder settings with file names and turns a date into a day log's name, which
 * log_file_path combines into a full path.
 */
#include "server/log_name.h"

#include <cstdio>

#include "frame/program.h"

namespace zt {

std::string in_folder(const char* folder, const std::string& name) {
  std::string path = folder;
  if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '\\';
  return path + name;
}

std::string log_file_name(int month, int day, int year) {
  char name[16];
  // Month 3, day 7, year 1994 give "03-07-94"; the remainders drop the century.
  std::snprintf(name, sizeof name, "%.2d-%.2d-%.2d", month % 100, day % 100, year % 100);
  return name;
}

std::string log_file_path(const Program& p, int month, int day, int year) {
  return in_folder(p.cfg.text.server_log_path, log_file_name(month, day, year));
}

}  // namespace zt
