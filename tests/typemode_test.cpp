// Type mode and break mode on a whole program: what goes on the line word
// by word, the line-break rule, the station-ID rule, message ports calling
// ports, the return to receive, the ticker and the echo.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "frame/buffers.h"
#include "frame/display.h"
#include "frame/typing.h"
#include "link/cwid.h"
#include "platform/keyboard.h"
#include "tests/baudot_text.h"
#include "tests/harness.h"
#include "transmit/send_char.h"
#include "transmit/send_ports.h"
#include "transmit/tx_state.h"
#include "transmit/typemode.h"

namespace zt {
namespace {

using Codes = std::vector<uint8_t>;

// A whole program whose serial line records every code with its virtual
// time and the modem lines.
class TypeModeTest : public ::testing::Test {
 public:
  explicit TypeModeTest(HarnessOptions options = {}) : h(std::move(options)), p(h.program()) {}

  // Refreshes the codes and times from the line.
  void refresh() {
    codes.clear();
    times.clear();
    for (const SimSerial::Sent& s : h.serial().sent()) {
      codes.push_back(s.code);
      times.push_back(s.at_us);
      if (!(s.mcr & kMcrRts)) unkeyed_codes++;
    }
  }
  // Returns the codes sent since the last call.
  Codes take() {
    refresh();
    Codes out(codes.begin() + static_cast<long>(taken), codes.end());
    taken = codes.size();
    return out;
  }
  std::string take_text() { return decode_baudot(take()); }

  // Ctrl-T, the settle wait and the opening newline.
  void start_type_mode() {
    h.ctrl('t');
    drain();
  }
  // Lets the program send until the line has been quiet for nine seconds
  // (longer than a Morse identification with its waits).
  void drain() { h.run_until_line_quiet(9, 600); }
  // Returns whether RTS (the transmitter) is keyed now.
  bool keyed() { return h.serial().modem_changes().empty() ? false : (h.serial().modem_changes().back().mcr & kMcrRts); }

  void set_port(int n, const std::string& text) {
    PortRecord& r = p.buf.ports[n];
    std::memcpy(r.text(), text.data(), text.size());
    r.set_length(static_cast<uint16_t>(text.size()));
  }
  void alt_digit(int n) { h.ext(static_cast<uint8_t>(scan::kAlt1 + (n + 9) % 10)); }
  void f2_twice() {
    h.ext(scan::kF2);
    h.ext(scan::kF2);
  }
  // Returns whether the ticker row ends with the text.
  bool ticker_ends_with(const std::string& text) const {
    std::string r = h.row(17);
    return r.size() >= text.size() && r.compare(r.size() - text.size(), text.size(), text) == 0;
  }
  bool in_type_mode() const { return p.term.kbd_state == kKbdType; }

  Harness h;
  Program& p;
  Codes codes;
  std::vector<int64_t> times;
  size_t taken = 0;
  int unkeyed_codes = 0;  // codes sent with RTS down
};

TEST_F(TypeModeTest, SendsEachWordWhenTheNextSpaceLineEndOrMarkIsTyped) {
  start_type_mode();
  ASSERT_TRUE(in_type_mode());
  EXPECT_EQ(take(), (Codes{0x08, 0x08, 0x02, 0x1F}));  // the opening newline
  EXPECT_EQ(h.row(18), "╞╡ TYPE BUFF:      0 ╞═════╡  TRANSMIT  TYPE  MODE  ╞═════╡ ROW -  1 COL -  1 ╞╡");

  h.type("CQ DE");
  drain();
  EXPECT_EQ(take(), (Codes{0x0E, 0x17, 0x04}));  // "CQ ", and DE waits
  EXPECT_EQ(p.buf.type.count, 2);
  h.type(" ");
  drain();
  EXPECT_EQ(take(), (Codes{0x09, 0x01, 0x04}));
  h.type("73\r");  // figures, then the line end
  drain();
  EXPECT_EQ(take(), (Codes{0x1B, 0x07, 0x01, 0x08, 0x02}));
  h.type("K");
  drain();
  EXPECT_EQ(take(), Codes{});
  // The ticker shows it all, line ends as arrows.
  EXPECT_TRUE(ticker_ends_with("←↓CQ DE 73←↓")) << h.row(17);
  h.ctrl('e');  // the end mark sends K and ends the transmission
  drain();
  // K comes after the figures with LTRS, and again forced as the first
  // character of the line; then the closing newline.
  EXPECT_EQ(take(), (Codes{0x1F, 0x1F, 0x0F, 0x08, 0x08, 0x02, 0x1F}));
  EXPECT_FALSE(in_type_mode());
  EXPECT_EQ(p.buf.type.count, 0);

  // The XMIT_SENT_PTR ring holds the typed text as sent.
  std::string ring(reinterpret_cast<const char*>(p.buf.sent.data.get()), p.buf.sent.write_pos);
  EXPECT_EQ(ring, "CQ DE 73\r\nK");
}

// Each way a transmission can end leaves the transmitter unkeyed, and every
// code went out while it was keyed.
struct Ending {
  const char* name;
  std::function<void(TypeModeTest&)> run;
};

class TransmitterUnkeyed : public TypeModeTest, public ::testing::WithParamInterface<Ending> {};

TEST_P(TransmitterUnkeyed, WhenTheTransmissionEnds) {
  TypeModeTest& t = *this;
  GetParam().run(t);
  t.drain();
  EXPECT_FALSE(t.in_type_mode());
  EXPECT_EQ(t.p.term.tx_state, kTxReceive);
  EXPECT_FALSE(t.keyed());
  t.refresh();
  EXPECT_GT(t.codes.size(), 4u);
  EXPECT_EQ(t.unkeyed_codes, 0);
  EXPECT_EQ(t.h.serial().modem_changes().back().mcr & kMcrDtr, 0);
}

const Ending kEndings[] = {
    {"EndMark", [](TypeModeTest& t) {
       t.start_type_mode();
       t.h.type("CQ DE SAMPLE");
       t.h.ctrl('e');
     }},
    {"ReturnRequest", [](TypeModeTest& t) {
       t.start_type_mode();
       t.h.type("CQ CQ ");
       t.f2_twice();
     }},
    {"ReturnRequestInAPort", [](TypeModeTest& t) {
       t.set_port(4, std::string(900, 'R'));
       t.start_type_mode();
       t.alt_digit(4);
       t.h.run_seconds(40);
       t.f2_twice();
     }},
    {"ReturnRequestWhileAFileNameIsOpen", [](TypeModeTest& t) {
       t.start_type_mode();
       t.h.ctrl('f');
       t.h.type("A");
       t.f2_twice();
     }},
    {"BreakModeEndMark", [](TypeModeTest& t) {
       t.h.ext(scan::kShiftF1);
       t.drain();
       t.h.type("QSL ");
       t.h.ctrl('e');
     }},
    {"BreakModeReturnRequest", [](TypeModeTest& t) {
       t.h.ext(scan::kShiftF1);
       t.drain();
       t.f2_twice();
     }},
    {"BreakThenTypeMode", [](TypeModeTest& t) {
       t.h.ext(scan::kShiftF1);
       t.drain();
       t.h.ctrl('t');
       t.drain();
       t.h.type("K");
       t.h.ctrl('e');
     }},
    {"AfterAnIdentification", [](TypeModeTest& t) {
       t.start_type_mode();
       t.h.type("\t");
       t.h.run_seconds(8);
       t.f2_twice();
     }},
};

INSTANTIATE_TEST_SUITE_P(Endings, TransmitterUnkeyed, ::testing::ValuesIn(kEndings),
                         [](const ::testing::TestParamInfo<Ending>& i) { return std::string(i.param.name); });

TEST_F(TypeModeTest, TypedLowerCaseGoesOutAsCapitalsInBaudot) {
  p.pf.keyboard.set_shift_flags(p.pf.keyboard.shift_flags() & ~kShiftCaps);
  set_port(2, "de sample\r\n");
  start_type_mode();
  take();
  h.type("cq cq ");
  alt_digit(2);
  drain();
  EXPECT_EQ(take_text(), "CQ CQ DE SAMPLE\r\n");
}

TEST_F(TypeModeTest, AWordReachingColumn72IsSplitWithAHyphen) {
  start_type_mode();
  take();
  std::string letters;
  for (int i = 0; i < 75; ++i) letters += static_cast<char>('A' + i % 26);
  h.type(letters);
  drain();
  // The typed line breaks at column 72; the rest waits for its word end.
  EXPECT_EQ(take_text(), letters.substr(0, 71) + "-\r\n");
  h.type(" ");
  drain();
  EXPECT_EQ(take_text(), letters.substr(71) + " ");
}

TEST_F(TypeModeTest, PortTextFollowsTheLineBreakRuleOfTheTransmitColumn) {
  // A port starts wherever the typed text has left the transmit column.
  std::string a(75, 'A');
  set_port(2, a);
  set_port(3, std::string(65, 'B') + " " + "CD");
  set_port(4, std::string(71, 'E') + "." + "F");
  start_type_mode();
  take();
  alt_digit(2);
  drain();
  EXPECT_EQ(take_text(), std::string(71, 'A') + "-\r\n" + "AAAA");
  h.type("\r");  // column 1 again
  alt_digit(3);
  drain();
  // A space at column 66 becomes CR LF and is dropped.
  EXPECT_EQ(take_text(), "\r\n" + std::string(65, 'B') + "\r\nCD");
  h.type("\r");
  alt_digit(4);
  drain();
  // A full stop may stand in column 72; the next character breaks without "-".
  EXPECT_EQ(take_text(), "\r\n" + std::string(71, 'E') + ".\r\nF");
}

TEST_F(TypeModeTest, EndMarkWithoutTheCallSignAsksForTheStationId) {
  start_type_mode();
  for (int i = 0; i < 41; ++i) h.type("RYRYRYRYR ");
  drain();
  take();
  ASSERT_GT(p.tx.callsign_counter, 400);
  int error_tones = h.tones_at(704);
  h.ctrl('e');
  drain();
  EXPECT_EQ(h.row(25), "      SEND PROPER STATION ID --- THEN PRESS  <CTRL E> TO RETURN TO RECEIVE      ");
  EXPECT_EQ(h.attr(25, 10), 0x4F);  // bright white on red
  EXPECT_EQ(h.tones_at(704), error_tones + 1);
  // The end mark is taken back; nothing went out and type mode goes on.
  EXPECT_TRUE(in_type_mode());
  EXPECT_EQ(p.buf.type.count, 0);
  EXPECT_FALSE(p.buf.type.end_mark);
  EXPECT_EQ(take(), Codes{});

  h.type("DE SAMPLE");
  h.ctrl('e');
  drain();
  EXPECT_EQ(take_text(), "DE SAMPLE\r\r\n");
  EXPECT_FALSE(in_type_mode());
  EXPECT_EQ(h.row(25), "═ 1:INFO 2:RX 3:LOAD 4:SAVE 5:EDIT/VIEW 6:CLR 7:FILL 8:BLOK/EDIT 9:PRN 10:VPIX ═");
}

TEST_F(TypeModeTest, AStationIdRequestEndsWithTheTransmission) {
  const std::string normal_line =
      "═ 1:INFO 2:RX 3:LOAD 4:SAVE 5:EDIT/VIEW 6:CLR 7:FILL 8:BLOK/EDIT 9:PRN 10:VPIX ═";
  start_type_mode();
  for (int i = 0; i < 35; ++i) h.type("RYRYRYRYR ");
  drain();
  h.ctrl('e');
  drain();
  const std::string request = "      SEND PROPER STATION ID --- THEN PRESS  <CTRL E> TO RETURN TO RECEIVE      ";
  ASSERT_EQ(h.row(25), request);
  // Returns whether row 25 shows the Alt key line while Alt is held.
  auto follows_alt = [&] {
    p.pf.keyboard.set_shift_flags(p.pf.keyboard.shift_flags() | kShiftAlt);
    h.run_ticks(4);
    bool changed = h.row(25) != normal_line;
    p.pf.keyboard.set_shift_flags(p.pf.keyboard.shift_flags() & ~kShiftAlt);
    h.run_ticks(4);
    return changed && h.row(25) == normal_line;
  };
  // The Morse identification on demand replaces the request with its
  // banner and then the function-key line, which follows the shift keys.
  h.type("\t");
  drain();
  ASSERT_EQ(h.row(25), normal_line);
  EXPECT_TRUE(follows_alt());
  // The request again; the operator sends the call and returns to receive
  // at once (the identification is not needed).
  h.ctrl('e');
  drain();
  ASSERT_EQ(h.row(25), request);
  h.type("DE SAMPLE");
  f2_twice();
  drain();
  ASSERT_FALSE(in_type_mode());
  EXPECT_EQ(h.row(25), normal_line);
  EXPECT_TRUE(follows_alt());
}

TEST_F(TypeModeTest, CallSignCounterWatchesTheLastTwelveCharacters) {
  struct Case {
    const char* sent;
    int counter;
  };
  const Case cases[] = {
      {"DE SAMPLE", 0},
      {"DE SAMPLE\r\n", 0},        // line ends do not enter the window
      {"DE SAMPLE K", 2},
      {"de sample", 0},            // upper-cased
      {"SAMP-LE", 0},              // hyphens do not enter it
      {"SAMPL", 5},
      {"SAMPLESAMPLE", 0},
  };
  for (const Case& c : cases) {
    p.tx = TxState{};
    for (const char* s = c.sent; *s; ++s) count_sent(p, static_cast<uint8_t>(*s));
    EXPECT_EQ(p.tx.callsign_counter, c.counter) << c.sent;
  }
  p.tx.callsign_counter = 63999;
  count_sent(p, 'X');
  EXPECT_EQ(p.tx.callsign_counter, 501);  // never overflows, stays above 300
}

TEST_F(TypeModeTest, ReturnRequestDuringALongPortStopsItWithCrLfLf) {
  std::string text;
  for (int i = 0; i < 20; ++i) text += "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG 0123456789\r\n";
  set_port(5, text.substr(0, 1024));
  start_type_mode();
  take();
  alt_digit(5);
  h.run_seconds(40);
  ASSERT_GT(p.tx.callsign_counter, 300);
  f2_twice();
  h.run_seconds(10);
  // The port stops with CR LF LF; more than 300 characters without the call
  // sign bring the Morse identification, then the closing newline.
  std::string out = take_text();
  ASSERT_GE(out.size(), 7u);
  EXPECT_EQ(out.substr(out.size() - 6), "\r\n\n\r\r\n");
  EXPECT_LT(out.size(), 1000u);
  size_t n = times.size();
  int64_t gap = times[n - 4] - times[n - 5];  // before the closing newline
  EXPECT_NEAR(static_cast<double>(gap), (14 + 108 + 14) * 54925.0, 3 * 54925.0);
  EXPECT_EQ(p.tx.callsign_counter, 0);
  EXPECT_FALSE(in_type_mode());
  EXPECT_FALSE(p.term.return_request);
}

TEST_F(TypeModeTest, ReturnRequestEndsTypeModeAndKeepsTheUnsentText) {
  start_type_mode();
  take();
  h.type("CQ CQ DE");
  drain();
  f2_twice();
  drain();
  // One more character may go out on the way; the rest stays typed.
  std::string out = take_text();
  EXPECT_EQ(out.substr(0, 6), "CQ CQ ");
  EXPECT_EQ(out.substr(out.size() - 3), "\r\r\n");
  EXPECT_FALSE(in_type_mode());
  EXPECT_GT(p.buf.type.count, 0);
}

TEST_F(TypeModeTest, AFileBetweenCtrlFMarksThatCannotBeLoadedIsSkipped) {
  start_type_mode();
  take();
  h.type("A");
  h.ctrl('f');
  h.type("NOSUCH.PIX");
  drain();
  EXPECT_EQ(take_text(), "A");  // the name is being collected
  EXPECT_TRUE(p.tx.file_pair_open);
  h.ctrl('f');
  h.type("K ");
  drain();
  EXPECT_EQ(take_text(), "K ");
  EXPECT_FALSE(p.tx.file_pair_open);
  EXPECT_EQ(p.buf.type.count, 0);
  EXPECT_EQ(p.buf.type.pending_words, 0);
  EXPECT_EQ(p.buf.type.open_file_marks, 0);

  // A return to receive while the name is still open ends type mode.
  h.ctrl('f');
  h.type("AB");
  drain();
  f2_twice();
  drain();
  EXPECT_FALSE(in_type_mode());
  EXPECT_FALSE(p.tx.file_pair_open);
}

TEST_F(TypeModeTest, APortCallsAnotherPortInsideItself) {
  set_port(1, "W1AW K2XYZ ");
  set_port(3, std::string("QRZ? ") + static_cast<char>(kMarkPort0 + 1) + "DE SAMPLE ");
  start_type_mode();
  take();
  alt_digit(3);
  drain();
  EXPECT_EQ(take_text(), "QRZ? W1AW K2XYZ DE SAMPLE ");
  EXPECT_EQ(p.tx.callsign_counter, 1);
  EXPECT_EQ(p.term.tx_state, kTxType);  // back from the port state
}

TEST_F(TypeModeTest, PortsThatCallEachOtherInALoopEnd) {
  const char f3 = static_cast<char>(kMarkPort0 + 3), f4 = static_cast<char>(kMarkPort0 + 4);
  set_port(3, std::string("A") + f4 + "C");
  set_port(4, std::string("B") + f3 + f4 + "D");
  set_port(6, std::string(1000, static_cast<char>(kMarkPort0 + 6)));  // calls itself 1,000 times
  start_type_mode();
  take();
  alt_digit(3);
  drain();
  EXPECT_EQ(take_text(), "ABDC");
  alt_digit(6);
  h.run_seconds(120);
  h.type("K ");
  drain();
  EXPECT_EQ(take_text(), "K ");
  EXPECT_TRUE(in_type_mode());
  EXPECT_EQ(p.tx.port_depth, 0);
}

TEST_F(TypeModeTest, DateAndTimeCarryTheZoneSuffix) {
  p.cfg.working.zone = 'C';
  p.cfg.working.daylight = 1;
  char text[64];
  format_date_time(p, text);
  EXPECT_STREQ(text, " 12/20/26  10:00:02 CDT ");
  p.cfg.working.daylight = 2;
  format_date_time(p, text);
  EXPECT_STREQ(text, " 12/20/26  10:00:02 CST ");
  // The clock on UTC (time = utc): the zone is UTC, the settings stay.
  p.pf.machine.set_utc(true);
  format_date_time(p, text);
  EXPECT_STREQ(text, " 12/20/26  10:00:02 UTC ");
  EXPECT_EQ(p.cfg.working.zone, 'C');
  p.pf.machine.set_utc(false);

  start_type_mode();
  take();
  h.ctrl('d');  // at column 1 the leading space is skipped
  h.type("K ");
  drain();
  std::string out = take_text();
  EXPECT_EQ(out.size(), 23u + 2u);
  EXPECT_EQ(out.substr(0, 10), "12/20/26  ");
  EXPECT_EQ(out.substr(18), " CST K ");
}

TEST_F(TypeModeTest, BellAndEchoToTheReceiveWindow) {
  p.cfg.working.echo = 1;
  start_type_mode();
  h.type("QRL");
  h.ctrl('g');
  h.type("\r");
  drain();
  EXPECT_EQ(take_text(), "\r\r\nQRL\a\r\n");
  // The echo shows the sent line in the receive window.
  EXPECT_NE(h.row(14).find("QRL"), std::string::npos);
  EXPECT_TRUE(ticker_ends_with("←↓QRL♪←↓")) << h.row(17);
}

TEST_F(TypeModeTest, BreakModeTurnsIntoTypeModeWithoutTheSettleWait) {
  h.ext(scan::kShiftF1);
  drain();
  ASSERT_EQ(p.term.tx_state, kTxBreak);
  EXPECT_EQ(h.row(18), "╞╡ TYPE BUFF:      0 ╞═════╡  TRANSMIT  BREAK MODE  ╞═════╡ ROW -  1 COL -  1 ╞╡");
  take();
  h.type("QSL ");
  drain();
  EXPECT_EQ(take_text(), "QSL ");
  h.ctrl('t');
  h.run_ticks(10);
  // Break mode's closing newline, then type mode's settle wait and opening
  // newline; no wait between the end of break mode and type mode.
  ASSERT_EQ(p.term.tx_state, kTxType);
  drain();
  refresh();
  size_t n = times.size();
  ASSERT_GE(n, 8u);
  EXPECT_EQ(take_text(), "\r\r\n\r\r\n");
  int64_t gap = times[n - 4] - times[n - 5];
  EXPECT_GT(gap, 13 * 54925);  // type mode's own settle wait
  EXPECT_LT(gap, 20 * 54925);  // but none at the end of break mode
  h.type("K");
  h.ctrl('e');
  drain();
  EXPECT_FALSE(in_type_mode());
}

// The senders run on a bare program thread: buffers and attribute sets,
// the codes recorded.
struct SenderRun {
  std::function<void(Program&)> prepare;
  std::function<void(Program&)> send;
  Codes codes;
  void run() {
    Harness h(HarnessOptions{.entry = [this](Program& p) {
      allocate_buffers(p);
      init_type_texts(p.buf);
      choose_attribute_sets(p.disp);
      p.link.code = LineCode::Baudot;
      p.codes.code_tap = [this](uint8_t c) { codes.push_back(c); };
      prepare(p);
      send(p);
      p.codes.code_tap = nullptr;
    }});
    h.run_to_end();
  }
};

void load_pix(Program& p, const std::string& text) {
  std::memcpy(p.buf.pix.get(), text.data(), text.size());
  p.buf.pix_length = static_cast<uint16_t>(text.size());
  std::strcpy(p.pix.name, "TEST.PIX");
}

TEST(PixSending, WholeBufferStopsAtCtrlZAndBreaksPagesAtTilde) {
  SenderRun r{[](Program& p) { load_pix(p, "Ab~C\r\nD\x1A" "EF"); },
              [](Program& p) { send_pix_buffer(p, false); }};
  r.run();
  EXPECT_EQ(decode_baudot(r.codes), "AB\r" + std::string(10, '\n') + "C\r\nD");

  SenderRun none{[](Program& p) {
                   load_pix(p, "ABC");
                   p.pix.name[0] = 0;  // no pix file loaded
                 },
                 [](Program& p) { send_pix_buffer(p, false); }};
  none.run();
  EXPECT_TRUE(none.codes.empty());
}

TEST(PixSending, FillSendsItsLinesBetweenFiveLineFeeds) {
  SenderRun r{[](Program& p) {
                load_pix(p, "L1\r\nL2\r\nL3\r\nL4\r\n");
                p.pix.fill_start = 2;
                p.pix.fill_end = 4;  // end line 3, plus one
                p.pix.fill_offset = 4;
              },
              [](Program& p) { send_pix_buffer(p, true); }};
  r.run();
  EXPECT_EQ(decode_baudot(r.codes), "\r\n\n\n\n\nL2\r\nL3\r\n\r\n\n\n\n\n");
}

TEST(BlockSending, WalksTheRingAcrossItsEnd) {
  int row_after = 0;
  SenderRun r{[](Program& p) {
                std::memcpy(p.buf.sent.data.get() + kXmitSentLast - 2, "AbC", 3);
                std::memcpy(p.buf.sent.data.get(), "D\rE", 3);
                p.tx.block = BlockChoice{1, kXmitSentLast - 2, 2};
                p.buf.type.cursor_row = 8;
              },
              [&](Program& p) {
                send_marked_block(p, 1);
                row_after = p.buf.type.cursor_row;
              }};
  r.run();
  EXPECT_EQ(decode_baudot(r.codes), "ABCD\r\rE");  // a CR without LF is doubled before E
  EXPECT_EQ(row_after, 24);
}

TEST(BlockSending, BreaksLinesAfterColumn79) {
  SenderRun r{[](Program& p) {
                std::memset(p.buf.recv.data.get() + 100, 'x', 85);
                p.tx.block = BlockChoice{2, 100, 184};
              },
              [](Program& p) { send_marked_block(p, 2); }};
  r.run();
  EXPECT_EQ(decode_baudot(r.codes), std::string(79, 'X') + "\r\n" + std::string(6, 'X'));
}

}  // namespace
}  // namespace zt
