// The Morse identification: the element table from the call sign, the
// nine-minute identification between two characters, the one on demand
// with Tab, and the banner on row 25.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frame/typing.h"
#include "link/cw_state.h"
#include "link/cwid.h"
#include "platform/keyboard.h"
#include "tests/harness.h"

namespace zt {
namespace {

using Table = std::vector<uint8_t>;
constexpr int64_t kTickUs = 54925;  // 65,536 / 1,193,182 s

TEST(CwTable, SpellsTheCallSignInMorse) {
  EXPECT_EQ(cw_table_for("SAMPLE"),
            (Table{5, 5, 5, 15, 5, 10, 15, 10, 10, 15, 5, 10, 10, 5, 15, 5, 10, 5, 5, 15, 5, 100}));
  EXPECT_EQ(cw_table_ticks(cw_table_for("SAMPLE")), 108);
  // Digits and the stroke; other characters are left out.
  EXPECT_EQ(cw_table_for("K0/9"), (Table{10, 5, 10, 15, 10, 10, 10, 10, 10, 15, 10, 5, 5, 10, 5, 15,
                                         10, 10, 10, 10, 5, 100}));
  EXPECT_EQ(cw_table_for("E-T"), (Table{5, 15, 10, 100}));
  EXPECT_EQ(cw_table_for(""), Table{100});
}

TEST(CwTable, IsBuiltFromTheStationsCallSign) {
  Harness h(HarnessOptions{.call_sign = "w1aw/3"});
  EXPECT_EQ(h.program().cw.table, cw_table_for("W1AW/3"));
  Harness none(HarnessOptions{.call_sign = ""});
  EXPECT_EQ(none.program().cw.table, Table{100});
}

// Returns the times of the DTR flips that keying the table gives, in ticks
// from the first key-down.
std::vector<int> expected_flips(const Table& table) {
  std::vector<int> flips;
  int t = 0;
  for (uint8_t b : table) {
    if (b == kCwEnd) break;
    if (b == kCwDot || b == kCwDash) {
      flips.push_back(t += 2);
      flips.push_back(t += b == kCwDot ? 2 : 6);
    } else {
      t += 4;
    }
  }
  for (int& f : flips) f -= 2;
  return flips;
}

// A whole program whose serial line records the codes and the modem lines.
class CwIdTest : public ::testing::Test {
 protected:
  CwIdTest() : p(h.program()) {}

  // The codes' times since the start.
  std::vector<int64_t> code_times() {
    std::vector<int64_t> t;
    for (const SimSerial::Sent& s : h.serial().sent()) t.push_back(s.at_us);
    return t;
  }
  // The times at which DTR changed.
  std::vector<int64_t> dtr_flips() {
    std::vector<int64_t> t;
    uint8_t last = 0;
    for (const SimSerial::ModemChange& m : h.serial().modem_changes()) {
      if ((m.mcr ^ last) & kMcrDtr) t.push_back(m.at_us);
      last = m.mcr;
    }
    return t;
  }
  // Checks the flips against the table for SAMPLE, tick by tick.
  void expect_keyed_table(const std::vector<int64_t>& flips) {
    std::vector<int> want = expected_flips(cw_table_for("SAMPLE"));
    ASSERT_EQ(flips.size(), want.size());
    EXPECT_EQ(want.back(), 106);  // 108 ticks from the first key-up gap
    for (size_t i = 0; i < flips.size(); ++i) {
      double ticks = static_cast<double>(flips[i] - flips[0]) / kTickUs;
      EXPECT_NEAR(ticks, want[i], 0.01) << "flip " << i;
    }
    EXPECT_EQ(h.serial().modem_changes().back().mcr & kMcrDtr, 0);  // key up after
  }

  void set_port(int n, const std::string& text) {
    PortRecord& r = p.buf.ports[n];
    std::memcpy(r.text(), text.data(), text.size());
    r.set_length(static_cast<uint16_t>(text.size()));
  }
  int refusals() { return h.tones_at(802); }
  bool banner_showing() const { return h.row(25) == kBanner; }

  static constexpr const char* kBanner =
      "  *****************************  SENDING  CW ID  *****************************  ";
  Harness h;
  Program& p;
};

TEST_F(CwIdTest, NineMinutesIntoATransmissionItComesOnceBetweenTwoCharacters) {
  std::string text;
  for (int i = 0; i < 25; ++i) text += "RYRYRYRYRYRYRYRYRYRYRYRYRYRYRYRYRYRYRY\r\n";
  set_port(7, text.substr(0, 1000));
  h.ctrl('t');
  int64_t start = h.now();
  h.run_seconds(9 * 60 - 20);
  size_t before = code_times().size();
  h.ext(scan::kAlt1 + 6);  // port 7 goes out across the nine-minute mark
  bool seen = false;
  for (int i = 0; i < 300 && !seen; ++i) {
    h.run_ticks(2);
    seen = banner_showing();
  }
  ASSERT_TRUE(seen);
  // Nine minutes on the DOS clock, which counts whole seconds.
  EXPECT_NEAR((h.now() - start) / 1e6, 540.0, 1.5);
  h.run_seconds(60);
  std::vector<int64_t> times = code_times();
  ASSERT_GT(times.size(), before + 100);

  // One long pause between two codes: the banner, 14 ticks, the 108 ticks
  // of SAMPLE, 14 ticks; the keying falls inside it, after the earlier code
  // has left the line.
  int long_gaps = 0;
  std::vector<int64_t> flips = dtr_flips();
  ASSERT_FALSE(flips.empty());
  int64_t char_us = h.serial().sent().back().line.char_time_us();
  for (size_t i = before + 1; i < times.size(); ++i) {
    int64_t gap = times[i] - times[i - 1];
    if (gap > 20 * kTickUs) {
      ++long_gaps;
      EXPECT_NEAR(static_cast<double>(gap), 136.0 * kTickUs, 2.0 * kTickUs);
      EXPECT_GT(flips.front(), times[i - 1] + char_us + 13 * kTickUs);
      EXPECT_LT(flips.back(), times[i] - 13 * kTickUs);
    }
  }
  EXPECT_EQ(long_gaps, 1);
  expect_keyed_table(flips);
  EXPECT_TRUE(h.serial().modem_changes().back().mcr & kMcrRts);  // PTT stays keyed
  EXPECT_FALSE(banner_showing());
  EXPECT_EQ(h.row(25), "═ 1:INFO 2:RX 3:LOAD 4:SAVE 5:EDIT/VIEW 6:CLR 7:FILL 8:BLOK/EDIT 9:PRN 10:VPIX ═");
}

TEST_F(CwIdTest, OnDemandIsRefusedWhileAWordWaits) {
  set_port(5, std::string(200, 'R'));
  h.ctrl('t');
  h.run_ticks(16);
  h.ext(scan::kAlt1 + 4);
  h.run_seconds(1);
  h.type("CQ ");  // a whole word waits behind the port
  ASSERT_EQ(p.buf.type.pending_words, 1);
  int refused = refusals();
  h.type("\t");
  EXPECT_EQ(refusals(), refused + 1);
  EXPECT_FALSE(banner_showing());

  EXPECT_TRUE(dtr_flips().empty());
  h.run_seconds(30);  // the port and the word have gone out
  ASSERT_EQ(p.buf.type.pending_words, 0);
  size_t before = code_times().size();
  h.type("\t");
  EXPECT_TRUE(banner_showing());
  // Banner, 108 ticks of keying without the waits, banner gone.
  h.run_ticks(107);
  EXPECT_TRUE(banner_showing());
  h.run_ticks(2);
  EXPECT_FALSE(banner_showing());
  EXPECT_EQ(code_times().size(), before);
  EXPECT_EQ(refusals(), refused + 1);
  expect_keyed_table(dtr_flips());
}

TEST_F(CwIdTest, OnDemandInReceiveIsRefused) {
  int refused = refusals();
  h.type("\t");
  EXPECT_EQ(refusals(), refused + 1);
  EXPECT_FALSE(banner_showing());
}

TEST(CwBanner, BlinksInTheDisplaysColours) {
  for (bool mono : {false, true}) {
    Harness h(HarnessOptions{.monochrome = mono});
    show_cw_banner(h.program());
    EXPECT_EQ(h.row(25), "  *****************************  SENDING  CW ID  *****************************  ");
    EXPECT_EQ(h.attr(25, 1), mono ? 0xF0 : 0xEF);
    remove_cw_banner(h.program());
    EXPECT_EQ(h.row(25), "═ 1:INFO 2:RX 3:LOAD 4:SAVE 5:EDIT/VIEW 6:CLR 7:FILL 8:BLOK/EDIT 9:PRN 10:VPIX ═");
  }
}

}  // namespace
}  // namespace zt
