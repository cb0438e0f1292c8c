// The receive path: received text in the receive window with its line-end
// markers, in the receive buffer, the BEL, unshift on space, the discard
// while transmitting, the receive-path step under a covering mode, and
// arbitrary bytes on the line.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>

#include "config/settings.h"
#include "platform/cp437.h"
#include "frame/status.h"
#include "platform/keyboard.h"
#include "tests/harness.h"

namespace zt {
namespace {

// Lays an RTYCONFG.DAT with the code setting given (1 Baudot, 2 ASCII).
HarnessOptions station(int code) {
  HarnessOptions o;
  o.prepare = [code](const std::string& dir) {
    Settings s;
    s.stored.code = static_cast<uint16_t>(code);
    auto image = settings_image(s);
    std::ofstream(dir + "/RTYCONFG.DAT", std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  };
  return o;
}

// Returns the receive buffer's text before its first wrap.
std::string stored(Harness& h) {
  const RecvBuffer& r = h.program().buf.recv;
  return std::string(reinterpret_cast<const char*>(r.data.get()), r.write_pos);
}

// Returns the text, padded with blanks to 79 columns, and the marker.
std::string row_of(const std::string& text, const std::string& marker = " ") {
  return text + std::string(79 - text.size(), ' ') + marker;
}

const std::string kBlankRow(80, ' ');
const std::string kCursor = "♦";

std::string letters(int n, int offset = 0) {
  std::string s;
  for (int i = 0; i < n; ++i) s += static_cast<char>('A' + (i + offset) % 26);
  return s;
}

class ReceiveWindow : public ::testing::Test {
 protected:
  Harness h{station(2)};
};

TEST_F(ReceiveWindow, LongLineBreaksSoftThenHard) {
  std::string text = letters(200);
  h.receive(text);
  EXPECT_EQ(h.row(13), row_of(text.substr(0, 79), "+"));
  EXPECT_EQ(h.row(14), row_of(text.substr(79, 79), "<"));
  EXPECT_EQ(h.row(15), text.substr(158) + kCursor + std::string(80 - 43, ' '));
  EXPECT_EQ(h.row(12), kBlankRow);
  // Only the hard break is stored, after the 158th character.
  EXPECT_EQ(stored(h), text.substr(0, 158) + "\r\n" + text.substr(158));
  EXPECT_EQ(h.cells(16, 15, 6), "   202");
  EXPECT_EQ(h.attr(15, 1), 0x0F);
}

TEST_F(ReceiveWindow, CrCrLfStoresOneLineEnd) {
  h.receive("ABC\r\r\n");
  EXPECT_EQ(h.row(14), row_of("ABC", "<"));
  EXPECT_EQ(h.row(15), kCursor + std::string(79, ' '));
  EXPECT_EQ(stored(h), "ABC\r\n");
}

TEST_F(ReceiveWindow, CrAloneShowsDashUntilItsLf) {
  h.receive("AB\r");
  EXPECT_EQ(h.row(14), row_of("AB", "-"));
  h.receive("\nCD");
  EXPECT_EQ(h.row(14), row_of("AB", "<"));
  EXPECT_EQ(h.cells(15, 1, 3), "CD\x04");
}

TEST_F(ReceiveWindow, LfAloneAndTwiceEndRowsWithJ) {
  h.receive("AB\n");
  EXPECT_EQ(h.row(14), row_of("AB", "J"));
  h.receive("\n");
  EXPECT_EQ(h.row(13), row_of("AB", "J"));
  EXPECT_EQ(h.row(14), row_of("", "J"));
  EXPECT_EQ(stored(h), "AB\n\n");
}

TEST_F(ReceiveWindow, BellSoundsAndIsNeverStored) {
  h.receive("A\aB");
  h.run_ticks(4);
  ASSERT_EQ(h.tones().size(), 1u);
  EXPECT_EQ(h.tones()[0].hz, 802);
  EXPECT_EQ(h.tones()[0].ticks(), 3);
  EXPECT_EQ(stored(h), "AB");
  EXPECT_EQ(h.cells(15, 1, 3), "AB\x04");
}

TEST_F(ReceiveWindow, ControlsAndHighCharactersAreDropped) {
  h.receive(std::string("A\x01\x1b\x7f\x00\x8d", 6) + "B");
  // 0x8D is a CR in its low seven bits.
  EXPECT_EQ(stored(h), "A\rB");
}

TEST_F(ReceiveWindow, CharactersArrivingWhileTransmittingAreDiscarded) {
  h.receive("AB");
  h.program().term.tx_state = kTxType;
  h.receive("XYZ\r\n");
  EXPECT_EQ(stored(h), "AB");
  EXPECT_EQ(h.cells(15, 1, 3), "AB\x04");
  h.program().term.tx_state = kTxReceive;
  h.receive("C");
  EXPECT_EQ(stored(h), "ABC");
}

TEST_F(ReceiveWindow, LineFeedSettingLetsEveryLfKeepItsCr) {
  h.program().cfg.working.linefeed = 1;
  h.receive("A\r\n\r\nB");
  EXPECT_EQ(stored(h), "A\r\n\r\nB");
  h.program().cfg.working.linefeed = 2;
  h.receive("\r\n\r\nC");
  // Without it the second CR of an empty line is dropped.
  EXPECT_EQ(stored(h), "A\r\n\r\nB\r\n\nC");
}

TEST_F(ReceiveWindow, WrapOfTheReceiveBufferShowsOnRow16) {
  // 1,091 lines of 58 letters and CR LF, then 41 letters: 65,501 stored.
  std::string line = letters(58) + "\r\n";
  std::string all;
  for (int i = 0; i < 1091; ++i) all += line;
  all += letters(41, 3);
  for (size_t at = 0; at < all.size(); at += 8000) h.receive(all.substr(at, 8000));
  const RecvBuffer& r = h.program().buf.recv;
  EXPECT_TRUE(r.wrapped);
  EXPECT_EQ(r.write_pos, 0);
  EXPECT_EQ(r.oldest_pos, 1);
  EXPECT_EQ(h.cells(16, 15, 6), " 65500");
  h.receive("Z");
  EXPECT_EQ(h.cells(16, 15, 6), " 65500");
}

TEST(ReceiveBaudot, SpaceUnshiftsToLetters) {
  Harness h(station(1));
  h.receive("\x1b\x17\x04\x03");  // FIGS 1 space A
  EXPECT_EQ(h.cells(15, 1, 3), "1 A");
  EXPECT_EQ(stored(h), "1 A");
  // Figures S is a BEL: sounded, never stored.
  h.receive("\x1b\x05");
  h.run_ticks(4);
  ASSERT_EQ(h.tones().size(), 1u);
  EXPECT_EQ(h.tones()[0].hz, 802);
  EXPECT_EQ(stored(h), "1 A");
}

// The receive-path step runs under the help pages, which cover the window.
class ReceivePath : public ::testing::Test {
 protected:
  ReceivePath() { h.ext(scan::kF1); }
  Harness h{station(2)};
};

TEST_F(ReceivePath, BellIsSilentAndStoresNothing) {
  h.receive("A\aB");
  EXPECT_TRUE(h.tones().empty());
  EXPECT_EQ(stored(h), "AB");
}

TEST_F(ReceivePath, SpaceFromColumn77BreaksTheLineAndIsDropped) {
  h.receive(letters(76) + " ");
  EXPECT_EQ(stored(h), letters(76));  // first break: soft, nothing stored
  h.receive(letters(76) + " X");
  EXPECT_EQ(stored(h), letters(76) + letters(76) + "\r\nX");
  EXPECT_EQ(h.program().rx.column, 2);
}

TEST_F(ReceivePath, LongLinesAndLineEndsAsTheWindowStoresThem) {
  h.receive(letters(200) + "\r\r\n\nQ");
  EXPECT_EQ(stored(h), letters(158) + "\r\n" + letters(42, 158) + "\r\n\nQ");
  // Leaving the help pages shows what came meanwhile, from the buffer.
  h.press(0x011B);
  EXPECT_EQ(h.row(15), row_of("Q"));
  EXPECT_EQ(h.row(14), kBlankRow.substr(0, 79) + "J");
  EXPECT_EQ(h.row(13), row_of(letters(42, 158), "<"));
}

TEST(PrinterEcho, ReceivedTextReachesThePrinter) {
  Harness h(station(2));
  h.press(0x1910);  // Ctrl-P: echo on; the clock update tests the printer
  h.run_seconds(1);
  EXPECT_TRUE(h.program().term.printer_echo);
  EXPECT_EQ(h.row(16), "╞╡ RECV BUFF:      0 ╞╡  PRINTER ECHO ════ RECEIVE MODE  ╞╡  75 BAUD - ASCII8 ╞╡");
  h.receive("AB\r\n" + letters(80) + "\a");
  h.run_ticks(4);
  h.press(0x1910);  // off: the printed line is finished
  h.run_seconds(1);
  EXPECT_FALSE(h.program().term.printer_echo);
  EXPECT_EQ(h.file("lpt1.out"), "\r\nAB\r\n" + letters(79) + "+\r\n" + letters(1, 79) + "\r\n");
  EXPECT_EQ(h.row(16), "╞╡ RECV BUFF:     84 ╞═════════╡  RECEIVE MODE  ╞═════════╡  75 BAUD - ASCII8 ╞╡");
}

// Any byte at any rate: no crash, nothing written outside the screen page,
// and the fixed rows stay as they are.
TEST(ReceiveRobustness, AnyBytesAtAnyRate) {
  for (int code : {1, 2}) {
    Harness h(station(code));
    std::mt19937 rng(1234 + code);
    std::string bytes;
    for (int i = 0; i < 4096; ++i) bytes += static_cast<char>(i < 256 ? i : static_cast<int>(rng() & 0xFF));
    h.receive(bytes);
    h.receive(bytes, 150);
    h.run_seconds(1);
    EXPECT_EQ(h.cells(1, 1, 8), cp437("═ DATE: "));
    EXPECT_EQ(h.cells(16, 1, 13), cp437("╞╡ RECV BUFF:"));
    EXPECT_EQ(h.cells(18, 1, 13), cp437("╞╡ TYPE BUFF:"));
    EXPECT_FALSE(h.exited());
    const uint8_t* video = h.video().page(0);
    for (int i = VideoAdapter::kPageBytes; i < VideoAdapter::kPageBytes * VideoAdapter::kPages; ++i)
      ASSERT_EQ(video[i], 0) << "byte " << i << " beyond the page";
    int col = h.program().rx.column;
    EXPECT_GE(col, 1);
    EXPECT_LE(col, 80);
  }
}

}  // namespace
}  // namespace zt
