#pragma once
// The caller log: the date-time stamp, the three records kept for the
// current caller (caller record 15 bytes: the call sign, LF, NUL, blanks;
// log-on and log-off lines 40 bytes each: the stamp, "LOG ON" and LF or
// "LOG OFF" and two LFs, NUL, blanks) and their group appended to the day
// file of the log-on date, each LF written as CR LF.
#include <string>

namespace zt {

struct Program;

// Returns the stamp " MM/DD/YY  HH:MM:SS xDT - " (xST in standard time)
// from the DOS clock and the time-zone setting.
std::string server_stamp(Program& p);
// The stamp placeholder: returns the stamp and fills the log lines; at
// log-on (the first stamp after a call-up search began) the caller record,
// the day file name and the log-on line, otherwise the log-off line.
std::string stamp_line(Program& p);
// Fills the three log lines with blanks; the next stamp is a log-on's.
void clear_log_lines(Program& p);
// Appends the caller's group to the day file in the log folder; when that
// fails, in the error folder, with a row-25 notice saying which happened.
void write_log(Program& p);

}  // namespace zt
