#pragma once
// Where the picture server keeps its files: a folder setting joined with a
// file name, and the name of a day's caller log ("MM-DD-YY", no extension)
// in the server log folder. The log printer finds the day files by the
// same names.
#include <string>

namespace zt {

struct Program;

// Returns the folder with a "\" added when it is not empty and does not
// already end in a separator, followed by the name. An empty folder is the
// current directory: the name alone.
std::string in_folder(const char* folder, const std::string& name);

// Returns the day file's name: month, day and the year's last two digits
// as "%.2d-%.2d-%.2d" (the year may be given with four digits).
std::string log_file_name(int month, int day, int year);

// Returns the day file's path in the server log folder setting.
std::string log_file_path(const Program& p, int month, int day, int year);

}  // namespace zt
