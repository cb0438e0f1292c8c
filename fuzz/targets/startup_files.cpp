// RTYCONFG.DAT and MSG-PORT.DAT of any length and content at start-up
// (either may be missing), then the settings and message ports in use: the
// five configuration screens paged through, every message port sent from
// type mode, and whatever keys and received bytes the rest of the input
// holds.
#include <fstream>

#include "fuzz/program_driver.h"
#include "platform/keyboard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zt::fuzz;
  using namespace zt;
  FuzzedDataProvider in(data, size);
  uint8_t which = in.ConsumeIntegral<uint8_t>();
  std::string settings = in.ConsumeRandomLengthString(2 * kSettingsFileSize);
  std::string ports = in.ConsumeRandomLengthString(kPortCount * kPortRecord + 64);
  HarnessOptions o;
  o.prepare = [&](const std::string& dir) {
    if (which & 1) std::ofstream(dir + "/RTYCONFG.DAT", std::ios::binary) << settings;
    if (which & 2) std::ofstream(dir + "/MSG-PORT.DAT", std::ios::binary) << ports;
  };
  FuzzProgram f(std::move(o));
  f.check();
  auto ext = [](uint8_t scan) { return static_cast<uint16_t>(scan << 8); };
  if (which & 4) {
    f.key(ext(scan::kCtrlF1));
    for (int i = 0; i < 5; ++i) f.key(ext(scan::kPgDn));
    f.key(0x011B);  // Esc
    f.check();
  }
  if (which & 8) {
    f.key(0x1414);  // Ctrl-T: type mode
    for (int n = 0; n < 10; ++n) f.key(ext(static_cast<uint8_t>(scan::kAlt1 + n)));
    f.key(0x1414);
    f.h().run_seconds(120);
    f.check();
  }
  f.run(in, kOpReceive | kOpKey | kOpWait);
  return 0;
}
