// A pix file of any bytes and length loaded from disk by the load menu,
// then used: viewed page by page, its fill chosen and sent, sent whole,
// printed whole or in part, and whatever keys and received bytes the rest
// of the input holds. The transmitter must be off again once each send has
// ended.
#include <fstream>

#include "fuzz/program_driver.h"
#include "platform/keyboard.h"

namespace {

uint16_t ext(uint8_t scan) { return static_cast<uint16_t>(scan << 8); }
constexpr uint16_t kEscKey = 0x011B, kCtrlT = 0x1414;

std::string digits(FuzzedDataProvider& in) { return std::to_string(in.ConsumeIntegralInRange<int>(0, 1200)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zt::fuzz;
  using namespace zt;
  FuzzedDataProvider in(data, size);
  uint8_t uses = in.ConsumeIntegral<uint8_t>();
  std::string first = digits(in), last = digits(in);
  std::string pix = in.ConsumeRandomLengthString(70000);
  HarnessOptions o;
  o.prepare = [&pix](const std::string& dir) { std::ofstream(dir + "/PIC.PIX", std::ios::binary) << pix; };
  FuzzProgram f(std::move(o));
  f.key(ext(scan::kF3));
  f.keys("D");
  f.keys("C:\\PIC.PIX\r");
  f.key(kEscKey);  // the notice
  f.check();
  if (uses & 1) {  // the viewer
    f.key(ext(scan::kF5));
    f.keys("T");
    for (int i = 0; i < 40; ++i) f.key(ext(i & 8 ? scan::kPgUp : scan::kPgDn));
    f.key(kEscKey);
    f.key(kEscKey);
    f.check();
  }
  if (uses & 2) {  // a fill chosen and sent
    f.key(ext(scan::kF7));
    f.keys(first + "\r" + last + "\ry");
    f.key(kCtrlT);
    f.key(ext(static_cast<uint8_t>(scan::kShiftF1 + 6)));
    f.h().run_until_line_quiet(9, 1800);
    f.check();
  }
  if (uses & 4) {  // sent whole
    f.key(kCtrlT);
    f.key(ext(static_cast<uint8_t>(scan::kShiftF1 + 2)));
    f.h().run_until_line_quiet(9, 1800);
    f.check();
  }
  if (uses & 8) {  // printed: whole, or the fill of its lines
    f.key(ext(scan::kF9));
    f.keys("T");
    if (uses & 16) f.keys("B" + first + "\r" + last + "\r");
    else f.keys("A");
    f.h().run_seconds(60);
    f.key(kEscKey);
    f.check();
  }
  f.run(in, kOpReceive | kOpKey | kOpWait);
  return 0;
}
