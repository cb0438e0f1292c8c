// A soak of the picture server: a thousand caller sessions on the virtual
// clock with random commands and random line noise between them. Nothing
// crashes or stays keyed, memory stays flat, and the log holds exactly one
// group per session that was logged off.
#include <gtest/gtest.h>
#include <malloc.h>

#include <filesystem>
#include <random>
#include <string>

#include "tests/server_rig.h"
#include "tests/temp_dir.h"

namespace zt {
namespace {

namespace fs = std::filesystem;

constexpr size_t kGroupBytes = 99;  // 15 + 40 + 40 bytes, four LFs written as CR LF

ServerSetup soak_setup() {
  ServerSetup s;
  s.files["PIX/12.PIX"] = "SMALL\r\nPIX\r\nOF\r\nFIVE\r\nLINES\r\n";
  s.files["PIX/DIR.PIX"] = "12 SMALL PIX\r\n";
  s.files["VPSYSTEM.DAT"] = "RIG AND HOURS\r\n";
  return s;
}

std::string noise(std::mt19937& rng, size_t n) {
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng() & 0x7F);
  return s;
}

// Returns the bytes of every day file in the log folder.
size_t log_bytes(const std::string& dir, std::string* all) {
  size_t n = 0;
  for (const auto& e : fs::directory_iterator(dir)) {
    n += fs::file_size(e.path());
    *all += file_text(e.path().string());
  }
  return n;
}

TEST(ServerSoak, AThousandSessionsWithNoiseLeaveOneLogGroupEach) {
  ServerRig r(soak_setup());
  r.enter();
  std::mt19937 rng(20261220);
  const char* commands[] = {"//DISK", "//FILE", "//READ#12", "//LOAD#12", "//FILL//2 2 2//4 4 4", "//SIZE#12",
                            "//SIZE?12", "//DIR", "//HELP//READ", "//SYSTEM", "//QRM", "//END",
                            "//WRITE SOAK MESSAGE //END", "//READ#../RTYCONFG"};
  int logged_off = 0, messages = 0;
  size_t heap_at_warm = 0;
  for (int session = 0; session < 1000; ++session) {
    // Noise between callers (while searching), now and then.
    if (rng() % 4 == 0) r.send(noise(rng, 20 + rng() % 60));
    std::string call = "K" + std::to_string(session % 10) + "S" + std::string(1, static_cast<char>('A' + session % 26));
    std::string reply = r.log_on(call);
    ASSERT_NE(reply.find("LOGGED ON"), std::string::npos) << session << "\n" << reply << r.p.server.state;
    int n = 1 + rng() % 3;
    for (int i = 0; i < n; ++i) {
      const char* c = commands[rng() % std::size(commands)];
      // A WRITE whose letters ran out (26 per call) is not saved.
      if (std::string(c).rfind("//WRITE", 0) == 0) ++messages;
      r.command(c);
      if (rng() % 5 == 0) r.send(noise(rng, 10 + rng() % 40));  // noise while logged on
    }
    if (rng() % 10 == 0) {
      r.h.run_seconds(5 * 60);  // the caller goes: four minutes log it off
      r.drain();
    } else {
      r.command("//EXIT");
    }
    ASSERT_EQ(r.p.server.state, kServerSearching) << session;
    ++logged_off;
    ASSERT_FALSE(r.keyed()) << session;
    r.forget_sent();
    r.h.tones().clear();
    if (session == 199) heap_at_warm = mallinfo2().uordblks;
  }
  size_t heap_at_end = mallinfo2().uordblks;
  EXPECT_LT(heap_at_end, heap_at_warm + 64 * 1024) << heap_at_warm << " -> " << heap_at_end;
  EXPECT_EQ(r.unkeyed_codes, 0);
  std::string all;
  EXPECT_EQ(log_bytes(r.h.dir() + "/LOG", &all), logged_off * kGroupBytes);
  size_t groups = 0;
  for (size_t at = 0; at + kGroupBytes <= all.size(); at += kGroupBytes) groups += all.compare(at, 1, "K") == 0;
  EXPECT_EQ(groups, static_cast<size_t>(logged_off));
  EXPECT_GT(messages, 0);
}

}  // namespace
}  // namespace zt
