// Baudot and ASCII on the line: the receive translation through the shift
// state, and the codes the transmit-character operation sends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/codes.h"
#include "platform/keyboard.h"
#include "tests/harness.h"

namespace zt {
namespace {

using Codes = std::vector<uint8_t>;

// A parked program whose code operations send into a list.
class CodesTest : public ::testing::Test {
 protected:
  CodesTest() {
    p.codes.code_tap = [this](uint8_t c) { sent.push_back(c); };
    p.link.code = LineCode::Baudot;
    p.codes.tx_figures = false;
  }
  ~CodesTest() override { p.codes.code_tap = nullptr; }

  // Returns the codes sent for the text.
  Codes send(const std::string& text) {
    sent.clear();
    for (unsigned char c : text) transmit_char(p, c);
    return sent;
  }

  Harness h;
  Program& p = h.program();
  Codes sent;
};

// Every 5-bit code in letters and in figures shift, in code order, as the
// tables of the two shifts give them (0: nothing comes out).
const char kLettersByCode[] = "\0E\nA SIU\rDRJNFCKTZLWHYPQOBG\0MXV\0";
const char kFiguresByCode[] = "\0" "3\n- \a87\r$4',!:(5\")2#6019?&\0./;\0";

TEST_F(CodesTest, TranslatesEveryReceivedCodeThroughTheShift) {
  for (int figures = 0; figures < 2; ++figures) {
    const char* expected = figures ? kFiguresByCode : kLettersByCode;
    for (uint8_t code = 0; code < 32; ++code) {
      p.codes.rx_figures = figures;
      EXPECT_EQ(baudot_to_ascii(p, code), static_cast<uint8_t>(expected[code]))
          << "code " << int(code) << (figures ? " figures" : " letters");
    }
  }
  // Codes beyond the five bits have no entry.
  for (int code : {0x20, 0x41, 0x7F, 0xFF}) EXPECT_EQ(baudot_to_ascii(p, static_cast<uint8_t>(code)), '|');
}

TEST_F(CodesTest, ShiftCodesSwitchTheReceiveShiftAndSpaceDoesNot) {
  std::string out;
  for (uint8_t code : {0x1B, 0x17, 0x04, 0x03, 0x1F, 0x03})
    if (uint8_t c = baudot_to_ascii(p, code)) out += static_cast<char>(c);
  // Without the receive path's unshift on space the A after the space is a figure.
  EXPECT_EQ(out, "1 -A");
  EXPECT_FALSE(p.codes.rx_figures);
}

struct TransmitCase {
  const char* name;
  std::string text;
  bool start_figures;
  Codes codes;
};

class BaudotTransmit : public CodesTest, public ::testing::WithParamInterface<TransmitCase> {};

TEST_P(BaudotTransmit, SendsTheCodes) {
  const TransmitCase& c = GetParam();
  p.codes.tx_figures = c.start_figures;
  EXPECT_EQ(send(c.text), c.codes);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, BaudotTransmit,
    ::testing::Values(
        // The LTRS after the space is the unshift; "B" needs none of its own.
        TransmitCase{"LetterFigureSpaceLetter", "A1 B", false, {0x03, 0x1B, 0x17, 0x04, 0x1F, 0x19}},
        TransmitCase{"CrLfThenLetterForcesLtrs", "\r\nA", false, {0x08, 0x02, 0x1F, 0x03}},
        TransmitCase{"CrWithoutLfAddsACr", "\rA", false, {0x08, 0x08, 0x1F, 0x03}},
        TransmitCase{"LtrsOnlyOnceAfterALineEnd", "\r\nAA", false, {0x08, 0x02, 0x1F, 0x03, 0x03}},
        TransmitCase{"FigureAfterLineEndInFigures", "\r\n1", true, {0x08, 0x02, 0x1B, 0x17}},
        TransmitCase{"ApostropheAddsCode5", "'", false, {0x1B, 0x0B, 0x05}},
        TransmitCase{"ApostropheInFigures", "'", true, {0x0B, 0x05}},
        TransmitCase{"AtSignSendsOnlyItsShift", "@", false, {0x1B}},
        TransmitCase{"NoCodeCharactersSendOnlyShifts", "%*+=<>[", false, {0x1B, 0x1F}},
        TransmitCase{"LowerCaseHasNoCode", "a", true, {0x1F}},
        TransmitCase{"BellFromLetters", "\a", false, {0x1B, 0x05}},
        TransmitCase{"BellInFigures", "\a", true, {0x05}},
        TransmitCase{"SpaceInFiguresUnshifts", "1 ", false, {0x1B, 0x17, 0x04, 0x1F}},
        TransmitCase{"ControlsNulAndCtrlZAreNeverSent", std::string("\0\x1a\x03\x1b\x7f", 5), false, {}},
        TransmitCase{"EighthBitIsDropped", "\xC1", false, {0x03}},
        TransmitCase{"WholeWord", "RYRY 73", false,
                     {0x0A, 0x15, 0x0A, 0x15, 0x04, 0x1B, 0x07, 0x01}}),
    [](const ::testing::TestParamInfo<TransmitCase>& i) { return std::string(i.param.name); });

TEST_F(CodesTest, NewlineSequencesAndTheirPendingFlags) {
  p.codes.tx_figures = true;
  transmit_char(p, '\r');
  sent.clear();
  send_newline(p);
  EXPECT_EQ(sent, (Codes{0x08, 0x08, 0x02, 0x1F}));
  EXPECT_FALSE(p.codes.tx_figures);
  // The newline cleared the pending CR: no extra CR or forced shift now.
  EXPECT_EQ(send("A"), Codes{0x03});

  p.link.code = LineCode::Ascii;
  sent.clear();
  send_newline(p);
  EXPECT_EQ(sent, (Codes{'\r', '\r', '\n'}));
}

TEST_F(CodesTest, ShiftOperationsSetTheTransmitShift) {
  send_figs(p);
  EXPECT_TRUE(p.codes.tx_figures);
  send_ltrs(p);
  EXPECT_FALSE(p.codes.tx_figures);
  EXPECT_EQ(sent, (Codes{0x1B, 0x1F}));
}

TEST_F(CodesTest, AsciiPassesSevenBitsAndDropsControls) {
  p.link.code = LineCode::Ascii;
  EXPECT_EQ(send("ab Z~\x7f"), (Codes{'a', 'b', ' ', 'Z', '~', 0x7F}));
  EXPECT_EQ(send("\r\n\a"), (Codes{'\r', '\n', '\a'}));
  EXPECT_EQ(send(std::string("\0\x1a\x01\x1b\t", 5)), Codes{});
  EXPECT_EQ(send("\xE1"), Codes{'a'});
}

}  // namespace
}  // namespace zt

namespace zt {
namespace {

// Through the serial driver: typed text in type mode reaches the line as
// the codes of the examples, after the opening newline sequence.
TEST(CodesOnTheLine, TypedTextGoesOutWithItsShifts) {
  Harness h;
  h.serial().clear_records();
  h.ctrl('t');
  h.run_seconds(2);
  h.type("A1 B ");
  h.run_seconds(3);
  std::vector<uint8_t> codes = h.serial().sent_codes();
  const std::vector<uint8_t> expected = {0x08, 0x08, 0x02, 0x1F, 0x03, 0x1B, 0x17, 0x04, 0x1F, 0x19, 0x04};
  ASSERT_GE(codes.size(), expected.size());
  EXPECT_EQ(std::vector<uint8_t>(codes.begin(), codes.begin() + static_cast<long>(expected.size())), expected);
  h.ext(scan::kF2);
  h.run_ticks(4);
  h.ext(scan::kF2);
  h.run_seconds(3);
  EXPECT_EQ(h.program().term.tx_state, kTxReceive);
}

}  // namespace
}  // namespace zt
