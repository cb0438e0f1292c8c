#pragma once
// The CPU time another process has used, read from /proc: the end-to-end
// checks use it to show that the program waits instead of spinning, the
// whole-program benchmarks to measure what it costs.
#include <dirent.h>
#include <unistd.h>

#include <cstdint>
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

// Calls f with the /proc folder of each of the process's threads
// (/proc/PID/task/TID); returns false when the process is not there.
template <class F>
bool for_each_thread(pid_t pid, F f) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* d = opendir(tasks.c_str());
  if (!d) return false;
  while (dirent* e = readdir(d))
    if (e->d_name[0] != '.') f(tasks + "/" + e->d_name);
  closedir(d);
  return true;
}

// Returns the time the process's threads have run on a CPU so far, in
// nanoseconds: the first field of each /proc/PID/task/TID/schedstat (the
// scheduler's own account, not the 10-ms tick counts of stat). Threads
// that have ended are no longer counted.
inline int64_t process_run_ns(pid_t pid) {
  int64_t ns = 0;
  const bool there = for_each_thread(pid, [&](const std::string& task) {
    std::ifstream in(task + "/schedstat");
    int64_t run = 0;
    if (in >> run) ns += run;
  });
  return there ? ns : -1;
}

}  // namespace zt
