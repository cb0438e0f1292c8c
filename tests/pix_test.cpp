// The pix buffer's file and fill on a whole program: loading by a file
// name or pattern, F7's fill lines, where a fill starts, and the codes that
// Shift-F3, Shift-F7 and a Ctrl-F file send.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "frame/status.h"
#include "transmit/send_pix.h"
#include "platform/keyboard.h"
#include "tests/baudot_text.h"
#include "tests/harness.h"
#include "tests/operator_keys.h"
#include "transmit/pix.h"

namespace zt {
namespace {

namespace fs = std::filesystem;

using Codes = std::vector<uint8_t>;

constexpr uint8_t kShiftF3 = scan::kShiftF1 + 2, kShiftF7 = scan::kShiftF1 + 6;

void write_file(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Puts a text in the pix buffer as a loaded file named TEST.PIX.
void set_pix(Program& p, const std::string& text) {
  std::memcpy(p.buf.pix.get(), text.data(), text.size());
  p.buf.pix_length = static_cast<uint16_t>(text.size());
  std::strcpy(p.pix.name, "TEST.PIX");
}

int refusals(Harness& h) { return h.tones_at(802); }

class PixTest : public ::testing::Test, protected OperatorKeys {
 protected:
  explicit PixTest(HarnessOptions o = {}) : OperatorKeys{m_harness}, m_harness(std::move(o)), p(m_harness.program()) {}

  // Returns the codes sent since the last call.
  Codes take() {
    Codes all = h.serial().sent_codes();
    Codes out(all.begin() + static_cast<long>(taken), all.end());
    taken = all.size();
    return out;
  }
  void drain() { h.run_until_line_quiet(); }
  void type_mode() {
    h.ctrl('t');
    drain();
    take();
  }
  int load(const std::string& spec) {
    int result = -1;
    on_program(h, [&](Program& q) {
      std::snprintf(q.pix.load_name, sizeof q.pix.load_name, "%s", spec.c_str());
      result = load_pix_file(q);
    });
    return result;
  }

  Harness m_harness;
  Program& p;
  size_t taken = 0;
};

// Codes of the whole-pix frame: 50 blanks, then the newline (CR CR LF
// LTRS); the same after the picture.
const Codes kBlanks(50, 0x00);
const Codes kNewline = {0x08, 0x08, 0x02, 0x1F};

Codes cat(std::initializer_list<Codes> parts) {
  Codes out;
  for (const Codes& c : parts) out.insert(out.end(), c.begin(), c.end());
  return out;
}

class PixLoad : public PixTest {
 protected:
  PixLoad()
      : PixTest(HarnessOptions{.prepare = [](const std::string& dir) {
          write_file(dir + "/PIX/12B.PIX", "SECOND");
          write_file(dir + "/PIX/12A.PIX", "FIRST\r\n");
          write_file(dir + "/PIX/7.PIX", "SEVEN");
          write_file(dir + "/PIX/BIG.PIX", std::string(70000, 'x').replace(65499, 2, "YZ"));
          write_file(dir + "/PIX/a very long picture name.pix", "LONG");
        }}) {}
};

TEST_F(PixLoad, AWildCardLoadsTheFirstMatchAndShowsItsOwnName) {
  p.pix.fill_start = 3;
  p.pix.fill_end = 5;
  EXPECT_EQ(load("C:\\PIX\\12*.*"), 0);
  EXPECT_STREQ(p.pix.name, "12A.PIX");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(p.buf.pix.get()), p.buf.pix_length), "FIRST\r\n");
  EXPECT_EQ(p.pix.load_name[0], 0);
  EXPECT_EQ(p.pix.fill_start, 0);  // a new file has no fill
  EXPECT_EQ(p.pix.fill_end, 0);
  EXPECT_EQ(h.cells(1, 18, 46), " PIX BUFF: 12A.PIX                            ");
  EXPECT_EQ(h.attr(1, 29), 0x67);
  // Where the editor saves it: the match's path.
  EXPECT_STREQ(p.pix_file.path, "C:\\PIX\\12A.PIX");
  EXPECT_STREQ(p.pix_file.dir, "C:\\PIX");

  // A long host name loads through its alias and shows as it.
  EXPECT_EQ(load("C:\\PIX\\A*.*"), 0);
  EXPECT_STREQ(p.pix.name, "AVERYL~1.PIX");
  EXPECT_EQ(p.buf.pix_length, 4);
  EXPECT_STREQ(p.pix_file.path, "C:\\PIX\\AVERYL~1.PIX");

  // A pattern of 65 characters whose match is longer than its file part
  // keeps the whole path.
  std::string deep = "C:\\PIX";
  for (int i = 0; i < 6; ++i) deep += "\\DIRECTRY";
  std::filesystem::create_directories(h.dir() + "/PIX/DIRECTRY/DIRECTRY/DIRECTRY/DIRECTRY/DIRECTRY/DIRECTRY");
  write_file(h.dir() + "/PIX/DIRECTRY/DIRECTRY/DIRECTRY/DIRECTRY/DIRECTRY/DIRECTRY/12345678.PIX", "DEEP");
  ASSERT_EQ(deep.size() + 5, 65u);
  EXPECT_EQ(load(deep + "\\1*.*"), 0);
  EXPECT_EQ(std::string(p.pix_file.path), deep + "\\12345678.PIX");
  EXPECT_EQ(std::string(p.pix_file.dir), deep);
}

TEST_F(PixLoad, AFileLongerThanTheLimitIsCutAt65500) {
  EXPECT_EQ(load("PIX\\BIG.PIX"), 0);
  EXPECT_EQ(p.buf.pix_length, 65500);
  EXPECT_EQ(p.buf.pix[65498], 'x');
  EXPECT_EQ(p.buf.pix[65499], 'Y');
}

TEST_F(PixLoad, AFailedLoadLeavesThePixAsItWas) {
  struct Case {
    const char* what;
    const char* spec;
    DosFault fault;
    bool name_kept;  // the load name stays (a critical error in the search)
  } cases[] = {
      {"no match", "C:\\PIX\\NONE*.*", {}, false},
      {"vanished before the open", "C:\\PIX\\7.PIX", {.call = DosCall::kOpen, .err = ENOENT}, false},
      {"medium gone at the open", "C:\\PIX\\7.PIX", {.call = DosCall::kOpen, .err = EIO}, false},
      {"read fails part-way", "C:\\PIX\\7.PIX", {.call = DosCall::kRead, .err = EIO, .partial = 2}, false},
      {"search fails", "C:\\PIX\\7.PIX", {.call = DosCall::kFindFirst, .err = EIO}, true},
  };
  ASSERT_EQ(load("C:\\PIX\\12A.PIX"), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.fault.err) h.dos().add_fault(c.fault);
    EXPECT_EQ(load(c.spec), 1);
    EXPECT_STREQ(p.pix.name, "12A.PIX");
    EXPECT_STREQ(p.pix_file.path, "C:\\PIX\\12A.PIX");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(p.buf.pix.get()), p.buf.pix_length), "FIRST\r\n");
    EXPECT_EQ(std::string(p.pix.load_name), c.name_kept ? c.spec : "");
    EXPECT_EQ(p.link.critical_error != 0, c.name_kept);
    p.link.critical_error = 0;
    h.dos().clear_faults();
  }
}

TEST(FillStart, CountsLinesAtLineFeedsWithOverlinesAndPageBreaks) {
  struct Case {
    std::string text;
    int start;
    int offset;
    int start_after;
  } cases[] = {
      {"\r\n\r\nL1\nL2\n", 0, 0, 1},   // 0 and 1: the very first character
      {"\r\n\r\nL1\nL2\n", 1, 0, 1},
      {"\r\nAB\nCD\n", 2, 5, 2},       // after the first LF that follows a printable
      {"A\rB\rC\nD\n", 2, 6, 2},       // overlines belong to their line
      {"L1\nL2\nL3\n~X\nY\nZ\n", 15, 12, 15},  // "~" at line 4: X is 14, Y 15
      {"A\nB\n", 5, 5, 5},             // beyond the end: the length plus one
      {std::string(65500, '~'), 2, 65501, 2},
      {"", 3, 1, 3},
  };
  for (const Case& c : cases) {
    Harness h(HarnessOptions{.entry = [&](Program& p) {
      allocate_buffers(p);
      set_pix(p, c.text);
      p.pix.fill_start = c.start;
      find_fill_start(p);
      EXPECT_EQ(p.pix.fill_offset, c.offset) << c.text.substr(0, 20) << " " << c.start;
      EXPECT_EQ(p.pix.fill_start, c.start_after);
    }});
    h.run_to_end();
  }
}

TEST(PixDisplay, ShowsSentTextOnRow15WithItsLineEndsAndEchoesItToThePrinter) {
  Harness h(HarnessOptions{.entry = [](Program& p) {
    allocate_buffers(p);
    choose_attribute_sets(p.disp);
    p.term.printer_echo = true;
    clear_receive_window(p);
    p.tx.pix_column = 1;
    for (uint8_t c : std::string("AB\r\nC\n\a") + std::string(85, 'X') + "~") pix_display(p, c);
  }});
  h.run_to_end();
  auto row = [&](const std::string& text, char marker) { return text + std::string(79 - text.size(), ' ') + marker; };
  EXPECT_EQ(h.cells(12, 1, 80), row("AB", '<'));  // CR LF
  EXPECT_EQ(h.cells(13, 1, 80), row("C", 'J'));   // LF alone
  EXPECT_EQ(h.cells(14, 1, 80), std::string(79, 'X') + "+");
  EXPECT_EQ(h.cells(15, 1, 8), "XXXXXX~\x04");     // the cursor mark after the text
  EXPECT_EQ(h.attr(15, 1), 0x0E);                  // highlight set
  EXPECT_EQ(h.tones_at(802), 1);                   // BEL
  EXPECT_EQ(h.file("lpt1.out"), "AB\r\nC\n" + std::string(85, 'X') + "\r" + std::string(10, '\n'));
}

class FillLines : public PixTest {
 protected:
  void SetUp() override {
    on_program(h, [](Program& q) { set_pix(q, "L1\r\nL2\r\nL3\r\nL4\r\nL5\r\nL6\r\nL7\r\n"); });
    ext(scan::kF7);
  }
};

TEST_F(FillLines, AnEndNotAboveTheStartIsAskedAgainThenConfirmed) {
  EXPECT_EQ(h.row(17), "INPUT FILL START LINE:" + std::string(58, ' '));
  keys("5\r");
  EXPECT_EQ(h.row(17), "INPUT FILL END LINE:  " + std::string(58, ' '));
  int before = refusals(h);
  keys("5\r");
  EXPECT_EQ(refusals(h), before + 1);
  EXPECT_EQ(h.row(17).substr(0, 22), "INPUT FILL START LINE:");
  keys("5\r6\r");
  EXPECT_EQ(h.row(17), " FILL START LINE:   5  ---  END LINE:   6  ****  IS THIS INPUT CORRECT? (Y/N/E) ");
  keys("E");  // the letter does nothing
  ext(scan::kF1);
  EXPECT_EQ(h.row(17).substr(0, 17), " FILL START LINE:");
  keys("y");
  EXPECT_EQ(p.pix.fill_start, 5);
  EXPECT_EQ(p.pix.fill_end, 7);
  EXPECT_EQ(h.cells(1, 43, 21), "* FILL S:   5 E:   6 ");
  EXPECT_EQ(h.row(17), std::string(80, ' '));
}

TEST_F(FillLines, EscCancelsAndClearsTheTitlesFillNote) {
  keys("2\r4\ry");
  ASSERT_EQ(h.cells(1, 43, 20), "* FILL S:   2 E:   4");
  ext(scan::kF7);
  keys("3\r");
  keys("N");  // not a digit: ignored
  keys("5\r");
  esc();
  EXPECT_EQ(p.pix.fill_start, 0);
  EXPECT_EQ(p.pix.fill_end, 0);
  EXPECT_EQ(h.cells(1, 43, 21), std::string(21, ' '));
  EXPECT_EQ(h.row(17), std::string(80, ' '));
}

TEST_F(FillLines, AFullFieldRefusesEscAndTakesBackspaceAndEnter) {
  keys("12345");  // the fifth digit is refused
  EXPECT_EQ(h.cells(17, 25, 5), "1234 ");
  int before = refusals(h);
  esc();
  EXPECT_EQ(refusals(h), before + 1);
  EXPECT_EQ(p.pix.start_digits, std::string("1234"));
  ext(scan::kDelete);  // as Backspace
  keys("\b");
  EXPECT_EQ(h.cells(17, 25, 4), "12  ");
  keys("\r");
  EXPECT_EQ(p.pix.fill_start, 12);
  esc();  // the end field is empty: Esc cancels
  EXPECT_EQ(p.pix.fill_start, 0);
}

class PixSend : public PixTest {
 protected:
  void start(const std::string& text) {
    on_program(h, [text](Program& q) { set_pix(q, text); });
    type_mode();
  }
  void choose_fill(const std::string& text) {
    ext(scan::kF7);
    keys(text);
  }
};

TEST_F(PixSend, ShiftF3SendsThePictureBetweenBlanksAndNewlines) {
  start("AB\r\nC");
  h.ext(kShiftF3);
  EXPECT_EQ(h.cells(16, 4, 17), "BYTE SENT:      0");
  drain();
  // A B CR LF C in letters shift.
  // A B CR LF, then LTRS before the first letter after a line end, C.
  Codes picture = {0x03, 0x19, 0x08, 0x02, 0x1F, 0x0E};
  EXPECT_EQ(take(), cat({kBlanks, kNewline, picture, kBlanks, kNewline}));
  EXPECT_EQ(p.term.tx_state, kTxType);
  EXPECT_EQ(h.cells(16, 4, 17), "RECV BUFF:      0");
}

TEST_F(PixSend, ReturnToReceiveStopsTheSendWithoutTheTrailingBlanks) {
  start(std::string(300, 'R') + "\r\n");
  h.ext(kShiftF3);
  h.run_seconds(10);
  for (int i = 0; i < 3; ++i) h.ext(scan::kF2);
  drain();
  Codes sent = take();
  ASSERT_GE(sent.size(), 60u);
  EXPECT_EQ(Codes(sent.begin(), sent.begin() + 54), cat({kBlanks, kNewline}));
  // CR, two LFs, then the closing newline; no blanks after the picture.
  EXPECT_EQ(Codes(sent.end() - 7, sent.end()), (Codes{0x08, 0x02, 0x02, 0x08, 0x08, 0x02, 0x1F}));
  EXPECT_LT(decode_baudot(sent).size(), 300u);
  EXPECT_FALSE(p.term.return_request);
}

TEST_F(PixSend, AFillOfTwoLinesIsFramedByNewlinesAndFiveLineFeeds) {
  start("L1\r\nL2\r\nL3\r\nL4\r\n");
  choose_fill("2\r3\ry");
  h.ext(kShiftF7);
  EXPECT_EQ(h.cells(16, 4, 10), "BYTE SENT:");
  drain();
  EXPECT_EQ(decode_baudot(take()), "\r\r\n" "\r\n\n\n\n\n" "L2\r\nL3\r\n" "\r\n\n\n\n\n" "\r\r\n");
  // The fill stays chosen: Shift-F7 sends it again.
  h.ext(kShiftF7);
  drain();
  EXPECT_EQ(decode_baudot(take()).substr(9, 8), "L2\r\nL3\r\n");
}

TEST_F(PixSend, FillsCountOverlinesWithTheirLineAndTenLinesForAPageBreak) {
  start("A\rA\nB\nL3\n~X\nY\nZ\n");
  choose_fill("1\r1\r");  // refused: the end must be above the start
  keys("1\r2\ry");
  h.ext(kShiftF7);
  drain();
  // The code layer doubles the CR of an overline.
  EXPECT_EQ(decode_baudot(take()), "\r\r\n\r\n\n\n\n\nA\r\rA\nB\n\r\n\n\n\n\n\r\r\n");
  choose_fill("15\r15\r");
  keys("15\r16\ry");
  h.ext(kShiftF7);
  drain();
  EXPECT_EQ(decode_baudot(take()), "\r\r\n\r\n\n\n\n\nY\nZ\n\r\n\n\n\n\n\r\r\n");
  // A fill that starts beyond the text is refused; nothing is sent.
  choose_fill("20\r30\ry");
  int before = refusals(h);
  h.ext(kShiftF7);
  h.run_ticks(4);
  EXPECT_EQ(refusals(h), before + 1);
  drain();
  EXPECT_TRUE(take().empty());
}

TEST_F(PixSend, TheSendingKeysNeedAPixTypeModeAndAFill) {
  int before = refusals(h);
  h.ext(scan::kF7);  // no pix loaded
  h.run_ticks(4);
  on_program(h, [](Program& q) { set_pix(q, "A\nB\n"); });
  h.ext(kShiftF3);  // not in type mode
  h.run_ticks(4);
  type_mode();
  h.ext(kShiftF7);  // no fill chosen
  h.run_ticks(4);
  EXPECT_EQ(refusals(h), before + 3);
  drain();
  EXPECT_TRUE(take().empty());
}

TEST_F(PixSend, ACtrlFFileIsLoadedAndSentWhole) {
  on_program(h, [this](Program&) { write_file(h.dir() + "/PIX/SHIP01.PIX", "SHIP\r\n"); });
  type_mode();
  h.ctrl('f');
  h.type("PIX\\SHIP*.*");
  h.ctrl('f');
  drain();
  EXPECT_EQ(take(), cat({kBlanks, kNewline, {0x05, 0x14, 0x06, 0x16, 0x08, 0x02}, kBlanks, kNewline}));
  EXPECT_STREQ(p.pix.name, "SHIP01.PIX");
}

TEST_F(PixSend, StrayBytesAreSentWithoutACrashOrAHang) {
  std::string junk("A\0B\x80\xFF\rC\rD", 10);
  junk += std::string(30000, '\x1B');  // bytes that send nothing cost no time
  junk += "E";  // and no line end at all
  start(junk);
  h.ext(kShiftF3);
  drain();
  Codes sent = take();
  ASSERT_GE(sent.size(), 108u);
  EXPECT_EQ(Codes(sent.end() - 54, sent.end()), cat({kBlanks, kNewline}));
  EXPECT_NE(decode_baudot(sent).find("E"), std::string::npos);
  EXPECT_EQ(p.term.tx_state, kTxType);
}

}  // namespace
}  // namespace zt
