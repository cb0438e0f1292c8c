#pragma once
// The replies to the caller's commands, each inside the reply frame of
// sending.h: the files of the pix folder (//READ, //LOAD, //SIZE, //DIR,
// //FILL, //FILE, //DISK) and the texts (//LIST, //HELP, //SYSTEM).
namespace zt {

struct Program;

// //READ# or //READ? (send true) and //LOAD# or //LOAD? (send false).
void reply_read(Program& p, bool send);
void reply_size(Program& p);
void reply_dir(Program& p);
void reply_fill(Program& p);
void reply_file(Program& p);
void reply_disk(Program& p);

// Returns the sending time estimate of //SIZE in minutes: two a thousand
// bytes, and one more above 300 or two more above 700 of the rest; four
// below a thousand bytes.
int sending_minutes(unsigned long size);

void reply_list(Program& p);
// //HELP//keyword (keyword true) and //HELP.
void reply_help(Program& p, bool keyword);
void reply_system(Program& p);

}  // namespace zt
