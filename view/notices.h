#pragma once
// Notices in the menu body (rows 3 to 8) that the menus over the receive
// window share: the three "FUNCTION UNUSABLE" notices of the buffer viewer
// and the texts that other menus place at their own rows.
#include <initializer_list>

namespace zt {

struct Program;

inline constexpr const char* kRolloverText = " RECEIVE BUFFER ROLLOVER --- FUNCTION UNUSABLE ";
inline constexpr const char* kRolloverCountText = " BUFFER NOW CONTAINS THE LAST 65,500 CHARACTERS RECEIVED ";
inline constexpr const char* kRecvEmptyText = " RECEIVE BUFFER EMPTY ------ FUNCTION UNUSABLE ";
inline constexpr const char* kXmitEmptyText = " TRANSMIT BUFFER EMPTY ----- FUNCTION UNUSABLE ";
inline constexpr const char* kPressAnyKeyText = "           PRESS ANY KEY TO CONTINUE           ";

struct NoticeLine {
  int row, col;
  const char* text;
};

// Clears rows 3 to 8 with the frame attribute byte, writes the lines in
// the frame set, sounds the error tone and waits for a key (clock and
// terminal receive step running, cursor hidden). Returns nothing; rows 2
// and 9 are the caller's.
void menu_notice(Program& p, std::initializer_list<NoticeLine> lines);

// The receive buffer has rolled over: its three lines at rows 4 to 6.
void rollover_notice(Program& p);
// The receive buffer holds fewer than two characters (rows 4 and 5, column 18).
void recv_empty_notice(Program& p);
// The pix buffer is empty (rows 4 and 5, column 18).
void xmit_empty_notice(Program& p);

}  // namespace zt
