#include "server/messages.h"

#include <cctype>
#include <cstring>

#include "console/screen.h"
#include "frame/program.h"
#include "link/timers.h"
#include "server/log_name.h"
#include "server/prepared.h"
#include "server/sending.h"
#include "server/server_log.h"

namespace zt {

namespace {

constexpr int kMessageMinutes = 4;
const char* const kSavedNotice =
    " <<<<<<<<<<<<<<<< CHECK  USER_MSG ----- MESSAGE HAS BEEN SAVED >>>>>>>>>>>>>>>> ";
const char* const kSaved =
    SV_HEAD "\nTHE MESSAGE WAS SAVED UNDER YOUR CALL --- " SV_MESSAGE_SIZE " BYTE" SV_NEXT;
const char* const kNotSaved =
    SV_HEAD "\nTHE PROGRAM ENCOUNTERED A HARDWARE ERROR TRYING TO SAVE WRITE BUFFER\r\n\n"
    "SORRY - BUT YOUR MESSAGE WAS NOT SAVED TO DISK" SV_NEXT;

void store(ServerState& s, const char* text) {
  for (; *text && s.message_length < kMessageBuffer; ++text) s.message[s.message_length++] = *text;
}

bool ends_with_end(const ServerState& s) {
  return s.message_length >= 5 && std::memcmp(s.message.data() + s.message_length - 5, "//END", 5) == 0;
}

// How taking a message ended.
enum class Take { kTaken, kSilent, kExit };

// Fills the message buffer: CR LF, the stamp, CR LF, then what is received
// from the first character that is not a control character on, until
// "//END" (kept), four minutes after that character, or 2,040 characters.
//
// Departure: the wait for the first character is timed too: the command's
// four minutes, still running from the command read, end it (kSilent), so
// a caller who goes silent after //WRITE does not hold the server.
Take take_message(Program& p) {
  ServerState& s = p.server;
  MinuteTimer& timer = p.tim.message_timer;
  s.message_length = 0;
  store(s, "\r\n");
  store(s, server_stamp(p).c_str());
  store(s, "\r\n");
  for (;;) {
    if (s.exit) return Take::kExit;
    if (minute_timer_expired(p, timer)) return Take::kSilent;
    uint8_t ch = server_poll(p);
    if (ch < ' ') continue;
    s.message[s.message_length++] = static_cast<char>(ch);
    break;
  }
  start_minute_timer(p, timer, kMessageMinutes);
  while (s.message_length < kMessageLimit && !ends_with_end(s) && !minute_timer_expired(p, timer)) {
    if (s.exit) return Take::kExit;
    if (uint8_t ch = server_poll(p)) s.message[s.message_length++] = static_cast<char>(ch);
  }
  store(s, "\r\n");
  return Take::kTaken;
}

// Writes the message to the first free file of the caller's; returns its
// length, or 0 when none could be written.
//
// Departure: a write that comes up short (a full disk) or meets a critical
// error counts as not written, and its file is removed rather than keep
// part of the message under a letter the next message then skips; the
// caller is told it was not saved.
int save_message(Program& p) {
  ServerState& s = p.server;
  Dos& dos = p.pf.dos;
  std::string stem = in_folder(p.cfg.text.server_msg_path, message_file_stem(s.caller));
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    std::string path = stem + "." + letter;
    p.link.critical_error = 0;
    int h = dos.create_new(path);
    if (h < 0) continue;
    bool ok = dos.write(h, s.message.data(), s.message_length) == s.message_length && !p.link.critical_error;
    // Departure: the message is on the disk (DOS's commit file) before the
    // caller is told it is saved.
    ok = ok && dos.commit(h) && !p.link.critical_error;
    ok = dos.close(h) && ok;
    p.link.critical_error = 0;
    p.pf.machine.progress();
    if (!ok) {
      dos.remove(path);
      return 0;
    }
    server_text(p, 20, 1, kSavedNotice);
    return s.message_length;
  }
  return 0;
}

}  // namespace

// Departure: the files are named after the call sign as a file name can
// hold it, not as received: a call sign comes over the air, and "W1AW/P"
// or "..\X1" must not name a folder. The log keeps the call as received.
std::string message_file_stem(const char* call) {
  std::string stem;
  for (const char* c = call; *c; ++c) {
    unsigned char u = static_cast<unsigned char>(*c);
    stem += u < 128 && std::isalnum(u) ? static_cast<char>(std::toupper(u)) : u == '-' ? '-' : '_';
  }
  return stem;
}

bool write_command(Program& p) {
  ServerState& s = p.server;
  show_status(p, " PROGRAM IN WRITE BUFFER LOOP ");
  Take taken = take_message(p);
  if (taken != Take::kTaken) {
    blank_status(p);
    return false;
  }
  key_transmitter(p);
  s.message_size = save_message(p);
  show_status(p, s.message_size ? " SENDING: WRITE MSG WAS SAVED " : " SENDING: WRITE ERROR MESSAGE ");
  wait_ticks(p, 2 * 18);
  send_prepared(p, s.message_size ? kSaved : kNotSaved);
  end_reply(p);
  return true;
}

}  // namespace zt
