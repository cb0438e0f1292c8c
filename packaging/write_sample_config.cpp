// Writes the program's sample host configuration (the text the program
// documents its keys with) to the file named on the command line; the
// build installs it as the example configuration file.
#include <cstdio>
#include <fstream>

#include "config/host_options.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_sample_config FILE\n");
    return 2;
  }
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out << zt::sample_config_text();
  out.close();
  if (!out) {
    std::fprintf(stderr, "write_sample_config: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
