// The picture server hears the air: received bytes in each of its states
// (searching for the call-up, the log-on after a call-up, the command read
// of a caller logged on, the take of a written message), on a Baudot or an
// ASCII line, with numbered pictures, DIR.PIX and DISK.DAT in its pix
// folder. Nothing it hears may make it write a file outside the folders
// the settings name, and once it searches again its transmitter is off.
#include "fuzz/program_driver.h"
#include "platform/keyboard.h"
#include "tests/baudot_text.h"
#include "tests/server_rig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zt::fuzz;
  using namespace zt;
  FuzzedDataProvider in(data, size);
  uint8_t setup_byte = in.ConsumeIntegral<uint8_t>();
  ServerSetup s;
  s.baudot = setup_byte & 1;
  s.speed = s.baudot ? 45 : 300;
  s.files["PIX/DIR.PIX"] = "12 A CAT\r\n13 A SHIP\r\n";
  s.files["PIX/12CAT.PIX"] = "  /\\_/\\\r\n ( o.o )\r\n  > ^ <\r\n";
  s.files["PIX/13.PIX"] = std::string(300, '~') + "\r\n";
  HarnessOptions o;
  o.call_sign = s.call_sign;
  o.start_time = s.start_time;
  o.prepare = [&s](const std::string& dir) { lay_out_server(dir, s); };
  FuzzProgram f(std::move(o));
  auto send = [&](const std::string& text) {
    f.h().receive_line(s.baudot ? encode_baudot(text) : text);
    f.h().run_until_line_quiet();
  };
  for (int i = 0; i < 3; ++i) f.key(static_cast<uint16_t>(scan::kF10 << 8));
  f.h().run_seconds(1);
  int state = (setup_byte >> 1) % 4;  // 0 searching, 1 log-on, 2 commands, 3 a written message
  if (state >= 1) send("QRZ MOX" + s.callup + " DE AB1CD\r\n");
  if (state >= 2) send("\r\n\r\n\r\n\r\nAB1CD AB1CD AB1CD\r\n");
  if (state >= 3) send("\r\n//WRITE\r\n");
  f.check();

  FileSnapshot before = snapshot(f.roots());
  f.run(in, kOpReceive | kOpReceiveRing | kOpWait);
  if (f.ended()) return 0;
  f.check_files_within(before, f.settings_folders());
  // Quiet for longer than a log-on may take: a server still searching is
  // back in its search for the call-up.
  f.h().run_until_line_quiet(40);
  if (f.p().server.state == kServerSearching &&
      (f.p().pf.com[f.p().link.port - 1]->modem_control() & kMcrRts))
    fail("transmitter keyed while the server searches for the call-up");
  return 0;
}
