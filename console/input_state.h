#pragma once
// Flags of the line input and prompts.

namespace zt {

struct InputState {
  bool line_input_active = false;  // 1 exactly while a line input runs
  bool edited = false;             // set by every key a line input stores or deletes
  bool in_editor = false;          // waits run the receive-path step instead
};

}  // namespace zt
