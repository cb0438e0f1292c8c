#pragma once
// The CPU time another process has used, read from /proc: the end-to-end
// checks and the whole-program benchmarks use it to show that the program
// waits instead of spinning.
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

namespace zt {

// Returns the user and system CPU seconds the process has used so far.
inline double process_cpu_seconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), {});
  std::istringstream rest(stat.substr(stat.rfind(')') + 2));
  std::string field;
  long ticks = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i)
    if (i >= 14) ticks += std::stol(field);  // utime and stime
  return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace zt
