// Key streams from program start: every key with every modifier as the
// terminal front end makes them, any BIOS key word, raw terminal input
// through the key decoder, interleaved with received bytes and time. The
// exit keys end the input: the program must then have left through its
// exit with the modem lines down.
#include "fuzz/program_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zt::fuzz;
  FuzzedDataProvider in(data, size);
  zt::HarnessOptions o;
  o.start = false;  // keys from the first moment, the banner included
  FuzzProgram f(std::move(o));
  f.h().launch();
  f.run(in, kOpAll);
  return 0;
}
