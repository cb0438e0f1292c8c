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
#include "frame/status.h"
#include "server/log_name.h"
#include "server/logon.h"
#include "server/prepared.h"
#include "server/replies.h"
#include "server/sending.h"
#include "server/server.h"
#include "transmit/pix.h"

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
const char* const kPixClose =
    "\r\nNNNN\r\n-VANT PIX MODE-\r\n\n" SV_CALLER " DE " SV_OWN_CALL "\r\n\nNEXT?\r\n";
const char* const kFillHead = SV_HEAD "\nDISKFILE: " SV_REQUEST "\r\n\nFILL LINES " SV_FILL_START " THRU " SV_FILL_END "\r\n\n";
const char* const kFillRefused =
    SV_HEAD "\nRECEIVED '" SV_COMMAND "'\r\nUNABLE TO VERIFY FILL LINE NUMBERS - TRY COMMAND AGAIN" SV_NEXT;
const char* const kNoDirectory =
    SV_HEAD "\nDIRECTORY FILE NOT ON THIS DISK\r\n"
    "SYSTEM ERROR - WILL NOT OPERATE CORRECTLY IN VANT PIX MODE\r\n"
    "THIS SYSTEM WILL BE DISABLED AFTER YOUR LOG OFF MESSAGE\r\n\n";
const char* const kAbortHint = " PRESS:  F2 OR CTRL R THREE TIMES TO ABORT BUFFER SENDING ";
constexpr int kWordLimit = 9;

// Sets the requested file text ("#" and everything after the command's
// first "#" or "?", leading blanks skipped). Returns the file search
// pattern in the pix folder: the text up to its first blank, then "*.*";
// empty when the text would reach outside the folder.
//
// Departure: the caller's text is not put into the path as it came: one
// that holds a path separator ("/" or "\"), a drive colon or ".." finds
// nothing (the not-found reply), as does a pattern too long for the load.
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

// Loads the first file of a pattern into the pix buffer; returns false
// when nothing was loaded.
bool load_pattern(Program& p, const std::string& pattern) {
  PixState& x = p.pix;
  if (pattern.empty() || pattern.size() >= sizeof x.load_name) return false;
  std::snprintf(x.load_name, sizeof x.load_name, "%s", pattern.c_str());
  bool loaded = load_pix_file(p) == 0;
  std::memset(x.load_name, 0, sizeof x.load_name);  // also after a critical error
  p.link.critical_error = 0;
  return loaded;
}

// Sends the pix buffer (whole, or the fill while p.pix.fill is set) between
// a header and the closing text, in the transmit state of a pix send, with
// the abort hint on row 19 meanwhile; afterwards the server's own states
// and row 16 come back.
void send_pix_reply(Program& p, const char* head) {
  server_text(p, 19, 11, kAbortHint);
  p.term.tx_state = kTxPix;
  send_prepared(p, head);
  send_pix(p);
  p.term.tx_state = kTxReceive;
  p.term.return_request = false;
  p.server.stop_presses = 0;
  draw_receive_status(p);
  send_prepared(p, kPixClose);
  server_blank(p, 19, 11, static_cast<int>(std::strlen(kAbortHint)));
}

// Reads the fill's words from the command text: after the leading "/"s and
// the keyword, three start words and three end words, each after any "/",
// blanks and "0"s (leading zeros dropped) and at most nine characters: the
// first two of each end before a blank, the third start word before a "/",
// the last end word at the end of the text.
void fill_words(const char* c, std::string (&words)[6]) {
  while (*c == '/') ++c;
  while (*c && *c != '/') ++c;
  const char* stops[6] = {" ", " ", "/", " ", " ", ""};
  for (int i = 0; i < 6; ++i) {
    while (*c == '/' || *c == ' ' || *c == '0') ++c;
    const char* start = c;
    while (*c && !std::strchr(stops[i], *c) && c - start < kWordLimit) ++c;
    words[i].assign(start, c);
  }
}

// Returns the line two of three words agree on (the last agreeing pair
// winning), or -1 when none agree or the word is not a number.
//
// Departure: an empty word is no number. A word is only empty where the
// text ends before it ("/", blanks and zeros before a word are skipped), so
// the votes agree on empty words only when the command holds no line number
// above 0 at all ("//FILL//", "//FILL//0 0 0//0 0 0"): taken as start and
// end 0, that would send one character as "FILL LINES 1 THRU 0".
long agreed_line(const std::string& a, const std::string& b, const std::string& c) {
  const std::string* chosen = nullptr;
  if (a == b) chosen = &a;
  if (b == c) chosen = &b;
  if (a == c) chosen = &c;
  if (!chosen || chosen->empty() || chosen->find_first_not_of("0123456789") != std::string::npos) return -1;
  return std::stol(*chosen);
}

// Sets the fill from the command and finds where it starts; returns false
// when the lines are refused, or the fill starts past the end of the text.
bool accept_fill(Program& p) {
  std::string w[6];
  fill_words(p.server.command, w);
  long start = agreed_line(w[0], w[1], w[2]), end = agreed_line(w[3], w[4], w[5]);
  if (start < 0 || end < 0 || start > end) return false;
  PixState& x = p.pix;
  x.fill_start = static_cast<int>(start);
  x.fill_end = static_cast<int>(end + 1);
  find_fill_start(p);
  return x.fill_offset < p.buf.pix_length;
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

void reply_read(Program& p, bool send) {
  ServerState& s = p.server;
  if (!load_pattern(p, request_pattern(p))) return send_reply(p, kNotFoundStatus, kNotFound);
  std::memcpy(s.loaded, s.request, sizeof s.loaded);
  if (!send) return send_reply(p, "SENDING: DISKFILE LOAD MESSAGE", kLoadedWith);
  begin_reply(p, "SENDING: DISKFILE READ MESSAGE");
  send_pix_reply(p, SV_HEAD);
  end_reply(p);
}

void reply_dir(Program& p) {
  ServerState& s = p.server;
  if (!load_pattern(p, in_folder(p.cfg.text.server_pix_path, "DIR.PIX"))) {
    // Departure: the caller, logged off here with the logged-off text, is
    // logged as after //EXIT; only then does the mode end.
    begin_reply(p, " SENDING ERROR - DIR  MESSAGE ");
    send_prepared(p, kNoDirectory);
    send_logged_off(p);
    end_session(p);
    end_reply(p);
    s.exit = true;
    return;
  }
  begin_reply(p, "SENDING DIRECTORY LIST MESSAGE");
  send_pix_reply(p, SV_HEAD);
  end_reply(p);
  drop_pix(p);
}

void reply_fill(Program& p) {
  ServerState& s = p.server;
  PixState& x = p.pix;
  if (!s.loaded[0] || !x.name[0]) return send_reply(p, "  SENDING FILL ERROR MESSAGE  ", kEmptyBuffer);
  // Departure: a fill that starts past the end of the text is refused like
  // lines that cannot be verified.
  if (!accept_fill(p)) {
    x.fill_start = x.fill_end = 0;
    draw_pix_fields(p);
    return send_reply(p, " SENDING: FILL LINE ERROR MSG ", kFillRefused);
  }
  draw_pix_fields(p);
  std::memcpy(s.request, s.loaded, sizeof s.request);
  begin_reply(p, " SENDING BUFFER FILL  MESSAGE ");
  x.fill = true;
  send_pix_reply(p, kFillHead);
  x.fill = false;
  end_reply(p);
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

// Departure: //FILE and //FILL go by the request that loaded the file in
// the pix buffer (kept in s.loaded), not by the last request made: after a
// //READ# that found nothing, or a //SIZE#, they no longer answer as if a
// file were loaded, or name a file that is not.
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
