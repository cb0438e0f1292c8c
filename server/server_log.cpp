#include "server/server_log.h"

#include <cstdio>
#include <cstring>

#include "frame/program.h"
#include "frame/status.h"
#include "server/log_name.h"
#include "server/sending.h"

namespace zt {

namespace {

const char* const kLogInErrorPath =
    "        DISK WRITE ERROR DURING LOGFILE --- FILE IN YOUR 'ON-ERROR' PATH        ";
const char* const kLogNotWritten =
    "              DISK WRITE ERROR DURING LOGFILE WRITE - NO FILE MADE              ";

// Writes text over the start of a blank-filled record, NUL included, as
// far as the record reaches.
void fill_record(char* record, size_t width, const std::string& text) {
  std::memcpy(record, text.c_str(), std::min(text.size() + 1, width));
}

// Returns the caller's group as the file holds it: the three records, each
// LF as CR LF.
std::string log_group(const ServerState& s) {
  std::string out;
  for (auto [record, width] : {std::pair{s.caller_record, sizeof s.caller_record},
                               std::pair{s.logon_line, sizeof s.logon_line},
                               std::pair{s.logoff_line, sizeof s.logoff_line}}) {
    for (size_t i = 0; i < width; ++i) {
      if (record[i] == '\n') out += '\r';
      out += record[i];
    }
  }
  return out;
}

// Appends the group to a day file, creating it when it is missing.
//
// Departure: a write that comes up short (a full disk) or meets a critical
// error counts as a failed append (the error folder is tried next), and
// what it wrote is taken back: the file keeps only whole groups, which the
// log printer reads by their fixed widths.
bool append_group(Program& p, const std::string& path, const std::string& group) {
  Dos& dos = p.pf.dos;
  p.link.critical_error = 0;
  int h = dos.open(path, kOpenWrite);
  if (h < 0) h = dos.create_new(path);
  if (h < 0) return false;
  long end = dos.seek(h, 0, kSeekEnd);
  int n = static_cast<int>(group.size());
  bool ok = end >= 0 && dos.write(h, group.data(), n) == n && !p.link.critical_error;
  // Departure: a group counts as logged once it is on the disk (DOS's
  // commit file); one whose flush fails is taken back as a short one.
  ok = ok && dos.commit(h) && !p.link.critical_error;
  if (!ok && end >= 0 && dos.seek(h, end, kSeekSet) == end) dos.write(h, nullptr, 0);
  if (!dos.close(h)) ok = false;
  p.pf.machine.progress();
  p.link.critical_error = 0;
  return ok;
}

// Reads the DOS date and time as one moment (again when the day turned
// between the two reads).
void read_clock(Program& p, DosDate& d, DosTime& t) {
  d = p.pf.clock.dos_date();
  t = p.pf.clock.dos_time();
  DosDate again = p.pf.clock.dos_date();
  if (again.day != d.day) {
    d = again;
    t = p.pf.clock.dos_time();
  }
}

// The zone suffix is " EDT - " (or " EST - "), ending in " - " before the
// log records' words; the type-mode date mark keeps its own " EDT ".
// Departure: " UTC - " while the clock runs on UTC (zone_text()).
std::string stamp_of(const Program& p, const DosDate& d, const DosTime& t) {
  char stamp[48], zone[4];
  std::snprintf(stamp, sizeof stamp, " %.2d/%.2d/%.2d  %.2d:%.2d:%.2d %s - ", d.month, d.day, d.year % 100, t.hour,
                t.minute, t.second, zone_text(p, zone));
  return stamp;
}

}  // namespace

std::string server_stamp(Program& p) {
  DosDate d;
  DosTime t;
  read_clock(p, d, t);
  return stamp_of(p, d, t);
}

std::string stamp_line(Program& p) {
  ServerState& s = p.server;
  DosDate d;
  DosTime t;
  read_clock(p, d, t);
  std::string stamp = stamp_of(p, d, t);
  if (s.logon_next) {
    fill_record(s.caller_record, sizeof s.caller_record, std::string(s.caller) + "\n");
    std::snprintf(s.log_name, sizeof s.log_name, "%s", log_file_name(d.month, d.day, d.year).c_str());
    fill_record(s.logon_line, sizeof s.logon_line, stamp + "LOG ON\n");
    s.logon_next = false;
  } else {
    fill_record(s.logoff_line, sizeof s.logoff_line, stamp + "LOG OFF\n\n");
  }
  return stamp;
}

void clear_log_lines(Program& p) {
  ServerState& s = p.server;
  std::memset(s.caller_record, ' ', sizeof s.caller_record);
  std::memset(s.logon_line, ' ', sizeof s.logon_line);
  std::memset(s.logoff_line, ' ', sizeof s.logoff_line);
  s.logon_next = true;
}

void write_log(Program& p) {
  ServerState& s = p.server;
  std::string group = log_group(s);
  if (append_group(p, in_folder(p.cfg.text.server_log_path, s.log_name), group)) return;
  if (append_group(p, in_folder(p.cfg.text.server_error_path, s.log_name), group))
    server_text(p, 25, 1, kLogInErrorPath);
  else
    server_text(p, 25, 1, kLogNotWritten);
}

}  // namespace zt
