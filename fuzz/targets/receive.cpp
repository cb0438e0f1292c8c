// Received bytes in every mode of the operator's screen: the terminal, type
// and break mode, the help pages, the Edit/View viewer and block views,
// print mode, the load menu, the clear-buffers menu, the configuration
// screens and the disk prompts. The input chooses the mode and the line
// (code, ASCII bits, speed), lays some received text into the buffer first,
// then feeds the line, the receive ring and time. No key is pressed after
// the mode is open, so no file may appear outside the folders the settings
// name.
#include "fuzz/program_driver.h"
#include "platform/keyboard.h"

namespace zt::fuzz {
namespace {

constexpr uint16_t ext(uint8_t scan) { return static_cast<uint16_t>(scan << 8); }
constexpr uint16_t kCtrlT = 0x1414, kCtrlV = 0x2F16, kCtrlA = 0x1E01, kCtrlB = 0x3002;

struct Mode {
  const char* name;
  std::vector<uint16_t> keys;  // what opens it
};

const Mode kModes[] = {
    {"terminal", {}},
    {"type mode", {kCtrlT}},
    {"break mode", {ext(scan::kShiftF1)}},
    {"help pages", {ext(scan::kF1)}},
    {"help page 2", {ext(scan::kF1), ext(scan::kPgDn)}},
    {"edit/view menu", {ext(scan::kF5)}},
    {"receive buffer viewer", {ext(scan::kF5), 0x1352}},
    {"sent text viewer", {ext(scan::kF5), 0x1454}},
    {"directory prompt", {ext(scan::kF5), 0x2044}},
    {"block mode menu", {ext(scan::kF8)}},
    {"block receive view", {ext(scan::kF8), 0x1352}},
    {"block sent view", {ext(scan::kF8), 0x1454}},
    {"print mode", {ext(scan::kF9)}},
    {"load menu", {ext(scan::kF3)}},
    {"load from disk prompt", {ext(scan::kF3), 0x2044}},
    {"clear buffers menu", {ext(scan::kF6)}},
    {"save prompt", {ext(scan::kF4)}},
    {"delete prompt", {ext(static_cast<uint8_t>(scan::kCtrlF1 + 5))}},
    {"auto-save prompt", {ext(static_cast<uint8_t>(scan::kCtrlF1 + 8))}},
    {"exit question", {0x180F}},
    {"configuration screen 1", {ext(scan::kCtrlF1)}},
    {"configuration screen 3", {ext(scan::kCtrlF1), ext(scan::kPgDn), ext(scan::kPgDn)}},
    {"configuration screen 5",
     {ext(scan::kCtrlF1), ext(scan::kPgDn), ext(scan::kPgDn), ext(scan::kPgDn), ext(scan::kPgDn)}},
};

}  // namespace
}  // namespace zt::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zt::fuzz;
  FuzzedDataProvider in(data, size);
  const Mode& mode = kModes[in.ConsumeIntegralInRange<size_t>(0, std::size(kModes) - 1)];
  uint8_t line = in.ConsumeIntegral<uint8_t>();
  std::string earlier = in.ConsumeRandomLengthString(512);

  FuzzProgram f({});
  if (line & 1) f.key(kCtrlV);  // ASCII
  if (line & 2) f.key(kCtrlA);  // ASCII7
  for (int i = 0; i < ((line >> 2) & 3); ++i) f.key(kCtrlB);
  f.h().receive(earlier);
  for (uint16_t k : mode.keys) f.key(k);
  f.check();

  FileSnapshot before = snapshot(f.roots());
  f.run(in, kOpReceive | kOpReceiveRing | kOpWait);
  if (!f.ended()) f.check_files_within(before, f.settings_folders());
  return 0;
}
