#pragma once
// Working state of the typing keys that the text-entry context does not
// carry: the port-changed flag, the text record and line tables through
// which the message-port editor lets the typing keys edit a port, and the
// flags of the port drawing.
#include <array>
#include <cstdint>

#include "frame/buffers.h"

namespace zt {

struct Program;

// A port of 1,024 bytes holds at most 1,024 line ends, so its line tables
// (indexed by line number from 1) cover every line a port can have.
constexpr int kPortTableEntries = kPortText + 2;

struct TypingState {
  bool port_changed = false;   // the typing keys changed the edited text
  int editing_port = -1;       // port open in the editor, -1 none

  // The edited port as a text for the typing keys.
  TypeText port_text;
  std::array<uint16_t, kPortTableEntries> port_start{}, port_words{}, port_end{};

  // Flags of the port drawing (all clear when the editor opens).
  bool draw_cr_pending = false;  // a CR ended the row, nothing else since
  bool draw_lf_seen = false;
  uint8_t draw_line_end_bits = 0;
};

// Returns the typing state of the program.
TypingState& typing_state(Program& p);

}  // namespace zt
