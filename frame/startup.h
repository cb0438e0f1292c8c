#pragma once
// The program's entry and its two ways out of the running terminal: the
// orderly exit and the shell to the command processor.
#include "frame/program.h"

namespace zt {

// Runs the program on a platform until it ends; returns the exit code.
int program_main(Platform& pf, const ProgramArgs& args);
// Runs start-up and the main loop on a prepared context; ends only by
// throwing ProgramExit (program_main catches it).
[[noreturn]] void program_run(Program& p);
// Undoes start-up in its order and ends the program with the exit code
// (0; 128 + the signal when a terminating signal ended it).
[[noreturn]] void exit_procedure(Program& p, int code = 0);
// Alt-F10: hands the terminal to the command processor and back.
void shell_procedure(Program& p);
// Makes the start directory's drive and the start directory current again
// (after the shell or the editor moved them).
void back_to_start_directory(Program& p);
// Builds the station's Morse table, mode names and shift states.
void prepare_station(Program& p);

}  // namespace zt
