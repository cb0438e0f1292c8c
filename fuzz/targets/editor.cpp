// The editor on any text: a pix file of any bytes and length loaded from
// disk, or received text loaded from the receive buffer, opened with
// Ctrl-F3 and edited with every key and modifier while bytes are received
// and time passes. The text model's books must balance throughout: its
// size is what the head, the window rows (their marker characters left
// out) and the tail hold, the free room is the rest of the capacity, and
// the gap's ends stay in order.
#include <fstream>

#include "editor/scrivlet_text.h"
#include "fuzz/program_driver.h"
#include "platform/keyboard.h"

namespace {

uint16_t ext(uint8_t scan) { return static_cast<uint16_t>(scan << 8); }
constexpr uint16_t kEscKey = 0x011B;

void check_model(const zt::ScrivletText& t) {
  using zt::fuzz::fail;
  if (!t.s) return;  // not opened yet
  if (t.head < 0 || t.head > t.tail || t.tail > zt::kEdCapacity) fail("the editor's gap ends are out of order");
  int held = t.head + (zt::kEdCapacity - t.tail);
  for (int k = 0; k < zt::kEdRows; ++k) {
    const zt::EdRow& r = t.row(k);
    if (r.len < 0 || r.len > zt::kEdRowRecord || r.end_len < 0 || r.end_len > 2) fail("an editor row out of bounds");
    int marks = (r.mark_col[0] != 0) + (r.mark_col[1] != 0);
    held += r.len - marks + r.end_len;
  }
  if (t.size != held)
    fail("the editor's size " + std::to_string(t.size) + " but its text holds " + std::to_string(held));
  if (t.size + t.free() != zt::kEdCapacity || t.free() < 0) fail("the editor's size and free do not add up");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zt::fuzz;
  using namespace zt;
  FuzzedDataProvider in(data, size);
  bool received = in.ConsumeBool();
  std::string text = in.ConsumeRandomLengthString(70000);
  HarnessOptions o;
  if (!received)
    o.prepare = [&text](const std::string& dir) { std::ofstream(dir + "/PIC.PIX", std::ios::binary) << text; };
  FuzzProgram f(std::move(o));
  if (received) {
    f.h().receive(text.substr(0, 4096));
    f.h().run_seconds(1);
    f.key(ext(scan::kF3));
    f.keys("R");
  } else {
    f.key(ext(scan::kF3));
    f.keys("D");
    f.keys("C:\\PIC.PIX\r");
  }
  f.key(kEscKey);  // the notice
  f.key(ext(static_cast<uint8_t>(scan::kCtrlF1 + 2)));
  if (received) f.keys("C:\\EDITED.PIX\r");  // the place for received text
  f.check();
  f.run(in, kOpReceive | kOpKey | kOpKeyWord | kOpWait, [&f] { check_model(f.p().ed.text); });
  return 0;
}
