#pragma once
// Keyboard state, transmit state and the working flags of the terminal loop
// and its status lines.
#include <cstdint>

namespace zt {

// Keyboard state values.
constexpr int kKbdType = 1;     // type or break mode feeds a transmission
constexpr int kKbdReceive = 2;  // the normal terminal screen
constexpr int kKbdFull = 4;     // a full-screen mode is open

// Transmit state values.
enum TxStateValue : int {
  kTxReceive = 0, kTxType = 1, kTxBreak = 2, kTxPix = 3, kTxFill = 4, kTxPort = 5
};

// Shift states for the function-key line.
constexpr int kShiftNone = 0, kShiftShift = 1, kShiftCtrlKey = 2, kShiftAltKey = 3;

struct TermState {
  int kbd_state = kKbdReceive;
  int tx_state = kTxReceive;
  uint8_t key = 0;            // character, or scan code when extended
  bool extended = false;
  bool handled = false;
  int last_shift = 0;         // 0 none, 1 Shift, 2 Ctrl, 3 Alt
  int return_presses = 0;     // F2 / Ctrl-R during a transmission
  bool return_request = false;
  int server_presses = 0;     // F10
  bool printer_echo = false;
  bool shown_echo = false;    // echo state last shown on row 16
  bool print_abort = false;   // Esc in a pass while print mode is open, or the printer off line
  bool printing = false;      // print mode is open
  bool server_on = false;
  bool type_follows = false;  // Ctrl-T in break mode: type mode follows
  bool id_request_showing = false;  // "SEND PROPER STATION ID" on row 25
  // Clock update: what is shown.
  int shown_second = -1;
  int shown_day = -1;
  bool callsign_notice_pending = false;  // say once on row 17 how to set it
};

}  // namespace zt
