#pragma once
// The picture server's working state: the server state word that outlives
// a run of the mode, the local key counts, the caller and the user count,
// the log lines of the current caller, the texts the prepared replies fill
// in, and the written-message buffer.
#include <array>
#include <cstdint>

namespace zt {

constexpr int kServerSearching = 1;  // waiting for the call-up text
constexpr int kServerLoggedOn = 2;   // a caller is connected

constexpr int kCallupWindow = 14;    // last received characters searched
constexpr int kCallerField = 10;     // call sign of at most 9 characters
constexpr int kCommandLimit = 47;    // a command text, "//" included
constexpr int kCallerRecord = 15;    // log record widths
constexpr int kLogLine = 40;
constexpr int kDiskText = 40;        // the first bytes of DISK.DAT
constexpr int kMessageBuffer = 2048;
constexpr int kMessageLimit = 2040;  // a written message stops here

struct ServerState {
  int state = kServerSearching;  // kept between runs of the mode
  bool exit = false;             // the operator's third F10: every loop stops
  int f10_presses = 0;
  int stop_presses = 0;          // F2 or Ctrl-R while a pix or fill is sent
  char callup[20] = {};          // "MOX" and the call-up code setting
  char caller[kCallerField] = {};
  int users = 0;                 // log-ons since Alt-C
  bool logon_next = true;        // the next stamp is the log-on's
  bool sending_pause = true;     // settle waits around each prepared text
  char window[kCallupWindow + 1] = {};

  // The current caller's log records and day file (see server_log.h).
  char caller_record[kCallerRecord] = {};
  char logon_line[kLogLine] = {};
  char logoff_line[kLogLine] = {};
  char log_name[12] = {};

  // What the prepared replies fill in.
  char command[kCommandLimit + 1] = {};  // the caller's last command
  char request[kCommandLimit + 1] = {};  // "#" and the requested file text
  char loaded[kCommandLimit + 1] = {};   // the request that loaded the pix buffer (empty: none)
  char disk[kDiskText + 1] = {};         // DISK.DAT's text
  unsigned long size = 0;                // //SIZE: bytes and minutes
  int minutes = 0;
  int message_size = 0;

  std::array<char, kMessageBuffer> message{};
  int message_length = 0;
};

}  // namespace zt
