#pragma once
// MSG-PORT.DAT: the ten 1,026-byte message-port records, loaded at start,
// created with empty ports when missing, and saved one record at a time.
namespace zt {

struct Program;

// Loads the ports, or creates the file with ten empty ports (length 0 and
// 1,024 blanks); reports a failed creation on the screen and waits for a
// key. Then makes port 0 the "RY" test line in memory.
void load_message_ports(Program& p);

// Writes port n's record into the existing file. Returns false when the
// file could not be opened.
bool save_message_port(Program& p, int n);

}  // namespace zt
