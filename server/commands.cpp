/*
 * Reads one command from the remote station and carries it out. command_exchange() has
 * read_command() collect the text into the server state, then logs off, starts a message write or
 * lets carry_out() search the command table, according to how the read ended. Both waiting loops
 * poll for characters and also watch a shared minute timer and the exit flag, so a silent station
 * cannot hold them forever.
 */
#include "server/commands.h"

#include <cstring>

#include "frame/program.h"
#include "link/timers.h"
#include "server/logon.h"
#include "server/messages.h"
#include "server/prepared.h"
#include "server/replies.h"
#include "server/sending.h"

namespace zt {

namespace {

constexpr int kCommandMinutes = 4;
constexpr int kKeywordWindow = 7;

const char* const kInvalidCommand =
    SV_HEAD "\nRECEIVED '" SV_COMMAND "'\r\nINVALID COMMAND - TRY AGAIN" SV_NEXT;
const char* const kEndWithoutWrite =
    SV_HEAD "\nTHE //WRITE COMMAND WAS -NOT- DETECTED\r\n"
    "SORRY - BUT YOUR MESSAGE WAS NOT SAVED TO DISK" SV_NEXT;

bool holds(const char* text, const char* keyword) { return std::strstr(text, keyword) != nullptr; }

// How a command read ended.
enum class Read { kCommand, kWrite, kTimedOut, kExit };

// Waits for "//" and reads the command text after it into s.command.
Read read_command(Program& p) {
  ServerState& s = p.server;
  MinuteTimer& timer = p.tim.message_timer;
  start_minute_timer(p, timer, kCommandMinutes);
  for (int slashes = 0; slashes < 2;) {
    if (minute_timer_expired(p, timer)) return Read::kTimedOut;
    if (s.exit) return Read::kExit;
    uint8_t ch = server_poll(p);
    // The two slashes must be adjacent: another character resets the count, while 0, meaning
    // nothing came, leaves it alone.
    if (ch) slashes = ch == '/' ? slashes + 1 : 0;
  }

  // The timer starts afresh, so the text after the slashes gets its own four minutes.
  start_minute_timer(p, timer, kCommandMinutes);
  std::strcpy(s.command, "//");
  int n = 2;
  char window[kKeywordWindow + 1] = "//";
  int w = 2;
  bool help = false;
  while (n < kCommandLimit) {
    if (minute_timer_expired(p, timer)) return Read::kTimedOut;
    if (s.exit) return Read::kExit;
    uint8_t ch = server_poll(p);
    if (ch == 0) continue;
    // A control character such as carriage return ends the command and is not stored.
    if (ch < ' ') break;
    s.command[n++] = static_cast<char>(ch);
    s.command[n] = 0;
    // The window holds the last seven characters, just enough for "//WRITE"; when full it drops
    // the oldest.
    if (w == kKeywordWindow) std::memmove(window, window + 1, --w);
    window[w++] = static_cast<char>(ch);
    window[w] = 0;
    if (holds(window, "//HELP")) help = true;
    // "//WRITE" ends the read at once, without waiting for a line end. After "//HELP" it does not,
    // so "//HELP//WRITE" is read on as text and answered as a help request.
    if (!help && holds(window, "//WRITE")) return Read::kWrite;
  }
  return Read::kCommand;
}

void end_without_write(Program& p) { send_reply(p, "SENDING: //END - ERROR MESSAGE", kEndWithoutWrite); }
void invalid_command(Program& p) { send_reply(p, " SENDING INVALID CMD  MESSAGE ", kInvalidCommand); }

// The commands in the order they are matched: the first whose keyword (or
// second keyword) occurs anywhere in the command text is carried out.
struct Command {
  const char* keyword;
  const char* other;
  void (*run)(Program&);
};
// Order matters where one keyword contains another: "//HELP//" must precede "//HELP", which would
// match the same text first.
const Command kCommands[] = {
    {"//END", nullptr, end_without_write},
    {"//HELP//", nullptr, [](Program& p) { reply_help(p, true); }},
    {"//HELP", nullptr, [](Program& p) { reply_help(p, false); }},
    {"//DIR", nullptr, reply_dir},
    {"//EXIT", nullptr, log_off},
    {"//FILL//", nullptr, reply_fill},
    {"//LIST", nullptr, reply_list},
    {"//READ#", "//READ?", [](Program& p) { reply_read(p, true); }},
    {"//LOAD#", "//LOAD?", [](Program& p) { reply_read(p, false); }},
    {"//SIZE#", nullptr, reply_size},  // "//SIZE?" is no form of it
    {"//FILE", nullptr, reply_file},
    {"//DISK", nullptr, reply_disk},
    {"//SYSTEM", nullptr, reply_system},
};

void carry_out(Program& p) {
  const char* c = p.server.command;
  for (const Command& k : kCommands) {
    if (holds(c, k.keyword) || (k.other && holds(c, k.other))) {
      k.run(p);
      return;
    }
  }
  // Reached when no keyword occurs, as with a bare "//" followed by a line end.
  invalid_command(p);
}

}  // namespace

void command_exchange(Program& p) {
  switch (read_command(p)) {
    case Read::kTimedOut: log_off(p); return;
    case Read::kExit: return;
    case Read::kWrite:
      // A false result logs off, unless the exit flag is set; then nothing more is done, as for
      // kExit.
      if (!write_command(p) && !p.server.exit) log_off(p);
      return;
    case Read::kCommand: carry_out(p); return;
  }
}

}  // namespace zt
