// The replies about the pix folder's files: //READ and //LOAD of a
// numbered file, //SIZE with its sending time, //DIR, //FILL of lines of
// the file loaded, //FILE and //DISK.
//
// A requested file text names a file of the pix folder and nothing else:
// a text holding a path separator, a drive colon or ".." finds nothing.
// Its wild cards ("*" and "?") stay DOS wild cards of that one folder.
#include <cstring>
#include <string>

#include "frame/program.h"
#include "server/commands.h"
#include "server/log_name.h"
#include "server/prepared.h"
#include "server/replies.h"
#include "server/sending.h"
#include "server/server.h"

namespace zt {

namespace {

const char* const kNotFound =
    SV_HEAD "\nRECEIVED '" SV_COMMAND "'\r\nFILE NOT FOUND - TRY COMMAND AGAIN\r\n\n"
    "IF COMMAND AND PIX NUMBER ARE CORRECT - RUN  //DISK - THE SYSTEM\r\n"
    "MAY BE USING A DIFFERENT DISK THAN EXPECTED.\r\n\n" SV_CALLER " DE " SV_OWN_CALL "\r\n\nNEXT?\r\n";
const char* const kLoadedWith = SV_HEAD "\nXMIT BUFFER LOADED WITH: " SV_REQUEST "\r\nDE " SV_OWN_CALL "\r\n\nNEXT?\r\n";
const char* const kEmptyBuffer =
    SV_HEAD "\nXMIT BUFFER IS EMPTY - YOU MUST USE EITHER //READ#NMBR -OR- //LOAD#NMBR\r\n"
    "COMMAND TO LOAD THE XMIT BUFFER, BEFORE USING //FILL OR //FILE MODE" SV_NEXT;
const char* const kSize =
    SV_HEAD "\nDISKFILE: " SV_REQUEST "  -::- SIZE: " SV_SIZE " BYTE\r\n"
    "APPROXIMATE RUN TIME AT 100 WPM BAUDOT: " SV_MINUTES " MINUTES" SV_NEXT;
const char* const kDisk = SV_HEAD "\nDISK NR/S IN PIX XMIT DRIVE: " SV_DISK SV_NEXT;
const char* const kNotFoundStatus = " SENDING ERROR - READ MESSAGE ";

// Sets the requested file text ("#" and everything after the command's
// first "#" or "?", leading blanks skipped). Returns the file search
// pattern in the pix folder: the text up to its first blank, then "*.*";
// empty when the text would reach outside the folder.
std::string request_pattern(Program& p) {
  ServerState& s = p.server;
  const char* mark = std::strpbrk(s.command, "#?");
  const char* t = mark ? mark + 1 : "";
  while (*t == ' ') ++t;
  std::snprintf(s.request, sizeof s.request, "#%s", t);
  std::string number;
  while (static_cast<unsigned char>(*t) > ' ') number += *t++;
  if (number.find_first_of("/\\:") != std::string::npos || number.find("..") != std::string::npos) return "";
  return in_folder(p.cfg.text.server_pix_path, number + "*.*");
}

// Finds the first file of a pattern; returns false when there is none.
bool find_file(Program& p, const std::string& pattern, FindData* found) {
  if (pattern.empty()) return false;
  p.link.critical_error = 0;
  bool ok = p.pf.dos.find_first(pattern, 0, found) && !p.link.critical_error;
  p.link.critical_error = 0;
  return ok;
}

void send_reply(Program& p, const char* status, const char* text) {
  begin_reply(p, status);
  send_prepared(p, text);
  end_reply(p);
}

}  // namespace

int sending_minutes(unsigned long size) {
  unsigned long k = size / 1000, r = size - 1000 * k;
  if (k == 0) {
    k = 2;
    r = 0;
  }
  return static_cast<int>(2 * k + (r > 700 ? 2 : r > 300 ? 1 : 0));
}

void reply_size(Program& p) {
  ServerState& s = p.server;
  FindData found;
  if (find_file(p, request_pattern(p), &found)) {
    s.size = found.size;
    s.minutes = sending_minutes(found.size);
    send_reply(p, "SENDING: DISKFILE SIZE MESSAGE", kSize);
  } else {
    send_reply(p, kNotFoundStatus, kNotFound);
  }
  drop_pix(p);
}

void reply_file(Program& p) {
  ServerState& s = p.server;
  if (s.loaded[0] && p.pix.name[0]) {
    std::memcpy(s.request, s.loaded, sizeof s.request);
    send_reply(p, " SENDING:  XMIT BUFF FILENAME ", kLoadedWith);
  } else {
    send_reply(p, "  SENDING:   XMIT BUFF EMPTY  ", kEmptyBuffer);
  }
}

void reply_disk(Program& p) { send_reply(p, " SENDING:  DISK IN DRIVE INFO ", kDisk); }

}  // namespace zt
