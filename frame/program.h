#pragma once
// The program context: every record of working state, held once and passed
// by reference, so that a test can run a whole program instance.
#include <functional>
#include <string>
#include <vector>

#include "config/settings.h"
#include "console/input_state.h"
#include "console/screen.h"
#include "editor/pix_file_state.h"
#include "editor/scrivlet_state.h"
#include "files/files_state.h"
#include "frame/buffers.h"
#include "frame/display.h"
#include "frame/receive_state.h"
#include "frame/terminal_state.h"
#include "frame/typing_state.h"
#include "link/code_state.h"
#include "link/cw_state.h"
#include "link/link_state.h"
#include "link/timer_state.h"
#include "platform/platform.h"
#include "server/server_state.h"
#include "transmit/pix_state.h"
#include "transmit/tx_state.h"
#include "view/print_state.h"

namespace zt {

// Thrown by the exit procedure; the program's entry catches it and returns
// the exit code. Nothing else in the program throws.
struct ProgramExit {
  int code;
};

// What the host hands the program at start.
struct ProgramArgs {
  std::vector<std::string> args;  // command-line arguments left for the program ("/snow", "/comp")
  std::string call_sign;          // station call sign, at most 12 characters; empty when not set
  std::string call_hint;          // how to set it, shown once on row 17 when empty
  std::string start_dir;          // DOS form of the start directory, e.g. "C:\HAM"
  int fail_allocation = 0;        // tests: make buffer allocation n (1-7) fail
};

struct Program {
  explicit Program(Platform& platform) : pf(platform) {}
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  Platform& pf;
  ProgramArgs start;
  std::string call_sign;       // upper case, at most 12 characters
  std::string start_dir;       // at most 66 characters including the drive

  DisplayState disp;
  ScreenState scr;
  Buffers buf;
  Settings cfg;
  TimerState tim;
  LinkState link;
  CodeState codes;
  RecvState rx;
  TermState term;
  InputState in;
  TypingState typing;
  TxState tx;
  CwState cw;
  FilesState files;
  PixState pix;
  ServerState server;
  PixFileState pix_file;  // the pix buffer's file: path and directory
  PrintState print;
  ScrivletState ed;
};

}  // namespace zt
