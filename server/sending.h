#pragma once
// The picture server's sending and waiting: each sent character on row 17
// and the line, the prepared-text engine with its placeholders, the server
// key check that runs between sent codes and in every server wait, the
// status texts of rows 19 to 25 and the keying around each reply.
#include <cstdint>

namespace zt {

struct Program;

// Shows a character on row 17 (CR and LF as their arrows), transmits it
// (letters in capitals in Baudot), updates the clock and runs the key check.
void server_emit(Program& p, uint8_t ch);
// Sends each character of a text with server_emit until its end or the
// exit flag (n < 0: up to the NUL).
void server_send_text(Program& p, const char* text, int n = -1);
// Sends a prepared text (see prepared.h): with the sending-pause flag set,
// two settle waits first and last; the newline sequence before and after.
// Stops early when the exit flag is set.
void send_prepared(Program& p, const char* text);

// Reads at most one local key: Alt-C clears the user count; F10 three times
// in a row sets the exit flag; F2 or Ctrl-R three times in a row while a
// pix or fill is sent asks for the return to receive.
void server_key_check(Program& p);
// One pass of a server wait: the clock, the key check and one received
// character, shown and stored by the receive path. Returns the character
// (7 bits), or 0 when none came.
uint8_t server_poll(Program& p);

// A time-out in ticks from its construction, read from the BIOS tick
// count (across midnight).
class TickTimeout {
 public:
  TickTimeout(Program& p, int ticks);
  // Returns true once more than the ticks have passed.
  bool expired();

 private:
  uint32_t read();
  Program& m_p;
  int m_ticks;
  uint32_t m_start = 0;
  bool m_midnight = false;
};

// Row 23's status text (column 25, or 26 for the shorter texts) and its
// blanking.
void show_status(Program& p, const char* text);
void blank_status(Program& p);
// Black on light grey, the server's own texts.
void server_text(Program& p, int row, int col, const char* text);
// Blanks n cells from (row, col) in the server set.
void server_blank(Program& p, int row, int col, int n);
// Row 17 blanked in the server set, then the transmitter keyed.
void key_transmitter(Program& p);
// The transmitter unkeyed, then row 17 blanked normally (clear_sent_row).
void unkey_transmitter(Program& p);
void clear_sent_row(Program& p);
// The frame of every reply: row 17 blanked in the server set, the
// transmitter keyed, the status text on row 23, then a wait (ticks) for
// the caller's receiver; and at the end the transmitter unkeyed, row 17
// and the status blanked. send_reply is a reply of one prepared text.
void begin_reply(Program& p, const char* status, int ticks = 2 * 18);
void end_reply(Program& p);
void send_reply(Program& p, const char* status, const char* text, int ticks = 2 * 18);
// Row 24: the user count while above 0; the current user while logged on.
void show_user_count(Program& p);
void show_current_user(Program& p);

}  // namespace zt
