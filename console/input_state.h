#pragma once
// Flags of the line input and prompts.
namespace zt {

struct InputState {
  bool line_input_active = false;
  bool edited = false;
  bool in_editor = false;   // waits run the receive-path step instead
};

}  // namespace zt
