#pragma once
// Written messages: //WRITE takes what the caller sends until "//END"
// (four minutes, or 2,040 characters at most) and saves it in the message
// folder as the caller's call sign with the first free letter A to Z, then
// replies with the size saved or the failure.
#include <string>

namespace zt {

struct Program;

// Takes, saves and answers a written message; returns false when the
// caller went silent before the message began (four minutes), which logs
// the caller off like a command time-out, or when the exit flag ended it.
bool write_command(Program& p);

// Returns the stem of the caller's message files: the call sign in capitals
// with every character but letters, digits and "-" as "_" ("W1AW/P" gives
// "W1AW_P"), so that no call sign can name a file outside the folder.
std::string message_file_stem(const char* call);

}  // namespace zt
