// //LIST, //HELP and //SYSTEM: the command list with its notes, the help
// text of one command, and the station's own description.
#include <cstring>

#include "frame/program.h"
#include "link/timers.h"
#include "server/prepared.h"
#include "server/replies.h"
#include "server/sending.h"

namespace zt {

namespace {

// The help texts, in the order of the keyword table (which //HELP//
// searches) with //HELP's own at the end.
struct HelpText {
  // Null only in the last entry, so code that compares or searches keywords must stop before that
  // entry or test for null first.
  const char* keyword;
  // Goes out through send_prepared, so a control byte other than CR or LF in here would be taken
  // as a placeholder.
  const char* text;
};
// reply_list picks entries by position, so inserting or moving one means changing its two index
// lists as well. //HELP's own entry has to stay last, because kHelpOwn is worked out from the
// array size.
const HelpText kHelp[] = {
    {"SYSTEM", "//SYSTEM - SENDS A BRIEF MESSAGE ABOUT STATION EQUIPMENT & SYSTEM HOURS"},
    {"LIST", "//LIST - SENDS FULL COMMAND LIST AND IMPORTANT INFO"},
    {"DIR", "//DIR - SENDS A DIRECTORY OF FILES ON THE PIX XMIT DRIVE"},
    {"READ",
     "//READ?NMBR - OR\r\n"
     "//READ#NMBR - TRANSMITS THE DISK FILE OF THAT 'NUMBER'\r\n"
     "(2CR/LF'S)//READ#123(CR/LF)"},
    {"LOAD",
     "//LOAD?NMBR - OR\r\n"
     "//LOAD#NMBR - WILL LOAD THE XMIT BUFFER WITH THE DISK FILE OF 'NUMBER'\r\n"
     "WITHOUT SENDING IT - USE IT BEFORE //FILL WHEN ONLY SOME LINES OF A PIX\r\n"
     "ARE WANTED, THE FILL IS THEN SENT FROM THAT FILE.\r\n"
     "(2CR/LF'S)//LOAD#123(CR/LF)"},
    {"SIZE",
     "//SIZE?NMBR - OR\r\n"
     "//SIZE#NMBR - RETURNS THE SIZE, IN BYTES, OF DISK FILE 'NUMBER'\r\n"
     "AND THE APPROXIMATE TIME IN MINUTES IT TAKES TO SEND AT 100 WPM\r\n"
     "BAUDOT - ASK BEFORE A LONG //READ# IF YOUR TIME IS SHORT.\r\n"
     "(2CR/LF'S)//SIZE#123(CR/LF)"},
    {"FILE", "//FILE - RETURNS THE FILENAME CURRENTLY LOADED IN THE XMIT BUFFER"},
    {"DISK",
     "//DISK - RETURNS THE DISK NR/S OF THE DISK CURRENTLY IN THE PIX XMIT\r\n"
     "DRIVE - IF THE SYSTEM ANSWERS FILE NOT FOUND TO A NUMBER FROM AN OLDER\r\n"
     "DIRECTORY, THE FILE MAY BE ON ANOTHER DISK."},
    {"FILL",
     "//FILL//START LINE INFO//END LINE INFO - SENDS A FILL OF A PIX FILE\r\n"
     "ALREADY IN THE XMIT BUFFER (USE //READ# OR //LOAD# FIRST). SEND THE\r\n"
     "FIRST AND THE LAST PIX LINE YOU WANT, EACH NUMBER THREE TIMES WITH A\r\n"
     "SPACE BETWEEN - TWO OF THE THREE MUST AGREE. LINES ARE COUNTED FROM\r\n"
     "THE TOP OF THE PIX, ONE FOR EACH LINE FEED, TEN FOR A PAGE BREAK.\r\n"
     "THE FIRST AND LAST LINES ARE SENT TOO.\r\n"
     "(2CR/LF'S)//FILL//SNR SNR SNR//ENR ENR ENR(CR/LF)"},
    {"WRITE",
     "//WRITE(CR/LF)SHORT MESSAGE (2K MAX OR 4 MINUTES) //END - WRITES A SHORT\r\n"
     "MESSAGE TO THE SYSOP. START TO TYPE RIGHT AFTER THE //WRITE - NO\r\n"
     "OTHER COMMAND IS NEEDED. EVERYTHING YOU SEND IS SAVED AS IT COMES,\r\n"
     "LINE ENDS INCLUDED, UNTIL THE SYSTEM RECEIVES //END.\r\n"
     "THE MESSAGE ALSO ENDS AFTER 2040 CHARACTERS OR 4 MINUTES, AND IS\r\n"
     "SAVED THEN AS FAR AS IT CAME.\r\n"
     "THE MESSAGE IS SAVED UNDER YOUR CALL WITH THE DATE AND TIME, AND THE\r\n"
     "SYSTEM TELLS YOU HOW MANY BYTES WERE SAVED.\r\n"
     "UP TO 26 MESSAGES CAN BE LEFT UNDER ONE CALL.\r\n"
     "DO NOT SEND //END BEFORE YOUR TEXT IS DONE - THE SYSTEM STOPS THERE.\r\n"
     "(2CR/LF'S)//WRITE(CR/LF)YOUR MESSAGE//END(CR/LF)"},
    {"EXIT", "//EXIT - LOGS YOU OFF SYSTEM AND RETURNS TO SEARCH (CALL-UP) MODE"},
    {nullptr,
     "//HELP//COMMAND - SENDS INFO REGARDING REQUESTED 'COMMAND' - ANY VALID\r\n"
     "COMMAND OF THE COMMAND LIST, WITHOUT ITS //. THE FORM:\r\n"
     "(2CR/LF'S)//HELP//READ(CR/LF)\r\n"
     "//HELP - SENDS INFO FOR //HELP//COMMAND"},
};
// With twelve entries this is 11. It serves both as the index of //HELP's own text and as the "no
// keyword matched" value in reply_help.
constexpr int kHelpOwn = std::size(kHelp) - 1;

const char* const kLeadingZero = " YOU MUST INPUT A LEADING ZERO IF THE DIRECTORY INCLUDES A LEADING ZERO";
const char* const kListHead = SV_HEAD "\n" SV_OWN_CALL "'S VANT-PIX COMMAND LIST";
const char* const kListNotes =
    "IMPORTANT NOTE: AFTER A //READ# OR //LOAD# COMMAND - THAT FILE REMAINS\r\n"
    "IN THE XMIT BUFFER FOR //FILL AND //FILE UNTIL ANOTHER FILE IS LOADED,\r\n"
    "//DIR OR //SIZE IS RUN, OR YOU LOG OFF.\r\n"
    "THE SYSTEM LOGS YOU OFF WHEN NO COMPLETE COMMAND COMES FOR 4 MINUTES.\r\n"
    "END EVERY COMMAND WITH A CR/LF, AND ID YOUR STATION BEFORE EACH ONE.\r\n"
    "MOST IMPORTANT: HAVE FUN!!!!!!\r\n\n" SV_CALLER " DE " SV_OWN_CALL "\r\n\nNEXT?\r\n";
const char* const kHelpTail =
    "TO RECEIVE -ALL- OF THE VANT-PIX COMMANDS & NOTES.\r\nENTER: (2CR/LF'S)//LIST(CR/LF)";
const char* const kHelpEnd = "\r\n" SV_CALLER " DE " SV_OWN_CALL;
const char* const kSystemCredits = "\r\nZEPHTRON RTTY TERMINAL VER 1.2A - VANT PIX SERVER\r\n\n" SV_CALLER
                                   " DE " SV_OWN_CALL "\r\n\nNEXT?\r\n";

// Counts bytes taken from the file; the CR and LF sent ahead of them are not included.
constexpr long kSystemFileLimit = 65500;

// The help texts of //LIST and //HELP go out without the sending pauses
// between them; the pauses come back with two settle waits at the end.
void without_pauses(Program& p, bool off) {
  // The flag stays as set after the return, so a call with true must be paired with a later call
  // with false, or the replies that follow would also go out without pauses.
  p.server.sending_pause = !off;
  if (!off) {
    settle_wait(p);
    settle_wait(p);
  }
}

// True for the three commands that take a file number. It compares keywords rather than positions,
// so reordering the table does not affect it; the null test covers //HELP's own entry, which
// strcmp could not take.
bool needs_leading_zero_note(int i) {
  const char* k = kHelp[i].keyword;
  return k && (!std::strcmp(k, "READ") || !std::strcmp(k, "LOAD") || !std::strcmp(k, "SIZE"));
}

// Sends VPSYSTEM.DAT from the start directory: CR, LF and its bytes with
// bit 7 cleared, until a Ctrl-Z or the end of the file.
//
// Departure: at most 65,500 bytes are sent (as much as a pix), so that a
// huge file cannot keep the transmitter keyed for days.
void send_system_file(Program& p) {
  Dos& dos = p.pf.dos;
  int h = dos.open(start_file(p, "VPSYSTEM.DAT"), kOpenRead);
  // Without the file nothing is sent from here, not even the CR and LF, and reply_system goes
  // straight on to the credits.
  if (h < 0) return;
  server_emit(p, '\r');
  server_emit(p, '\n');
  uint8_t chunk[512];
  long sent = 0;
  // The limit is tested here before each read and again for each byte, since 65,500 is not a
  // multiple of 512: with full reads, 127 chunks give 65,024 bytes and the last one stops after
  // 476.
  for (bool done = false; !done && sent < kSystemFileLimit && !p.server.exit;) {
    int n = dos.read(h, chunk, sizeof chunk);
    // Zero is the end of the file and a negative count a failed read; both end the loop with
    // nothing more sent.
    done = n <= 0;
    for (int i = 0; i < n && !done; ++i, ++sent) {
      uint8_t b = chunk[i] & 0x7F;
      // Tested after bit 7 is cleared, so 0x9A ends the text just as 0x1A does. The exit flag is
      // looked at for each byte, so an exit does not wait for the rest of the chunk.
      done = b == 0x1A || sent >= kSystemFileLimit || p.server.exit;
      if (!done) server_emit(p, b);
    }
  }
  dos.close(h);
  // Cleared so that a disk error met while reading does not stay set for later file work.
  p.link.critical_error = 0;
}

}  // namespace

// Sends the whole table in one reply, between begin_reply and end_reply. The pauses are restored
// before end_reply, so the settle waits still fall inside the reply.
void reply_list(Program& p) {
  begin_reply(p, " SENDING COMMAND LIST MESSAGE ");
  without_pauses(p, true);
  send_prepared(p, kListHead);
  // //HELP's own text is moved up to third place, and the run stops after SIZE so that the
  // leading-zero note directly follows READ, LOAD and SIZE, the commands it applies to.
  for (int i : {0, 1, kHelpOwn, 2, 3, 4, 5}) send_prepared(p, kHelp[i].text);
  send_prepared(p, kLeadingZero);
  // Takes up the table at FILE and ends with EXIT; together the two lists cover each entry once.
  for (int i : {6, 7, 8, 9, 10}) send_prepared(p, kHelp[i].text);
  send_prepared(p, kListNotes);
  without_pauses(p, false);
  end_reply(p);
}

// With keyword false the command text is not searched and //HELP's own text is sent. A keyword
// that matches nothing gets that same text, with the "WITHOUT" status.
void reply_help(Program& p, bool keyword) {
  int topic = kHelpOwn;
  if (keyword) {
    // Stops at the first entry whose keyword occurs anywhere in the command, capitals only:
    // "//HELP//READ" gives topic 3. If a command holds two keywords, the earlier table entry wins.
    // The bound keeps the null keyword away from strstr.
    for (int i = 0; i < kHelpOwn && topic == kHelpOwn; ++i)
      if (std::strstr(p.server.command, kHelp[i].keyword)) topic = i;
  }
  begin_reply(p, topic == kHelpOwn ? "SENDING HELP -WITHOUT- MESSAGE" : " SENDING: HELP -WITH- MESSAGE ");
  without_pauses(p, true);
  send_prepared(p, SV_HEAD);
  send_prepared(p, kHelp[topic].text);
  if (needs_leading_zero_note(topic)) send_prepared(p, kLeadingZero);
  send_prepared(p, kHelpTail);
  send_prepared(p, kHelpEnd);
  without_pauses(p, false);
  end_reply(p);
}

// The file's text goes between the head and the credits, so the caller gets a complete reply even
// when the file cannot be opened.
void reply_system(Program& p) {
  begin_reply(p, "  SENDING SYSTEM INFORMATION  ", 18);
  send_prepared(p, SV_HEAD);
  send_system_file(p);
  send_prepared(p, kSystemCredits);
  end_reply(p);
}

}  // namespace zt
