// Start-up: the banner, the terminal screen, the display kinds, the buffers'
// failure messages and the way out.
#include <gtest/gtest.h>

#include "frame/buffers.h"
#include "platform/keyboard.h"
#include "tests/harness.h"

namespace zt {
namespace {

// Runs the program from launch to exit on a harness and checks what the operator sees and what is
// left behind. A Harness brings the program through start-up in its constructor, so a test usually
// finds the terminal already up; the banner test passes start = false and launches by hand, since
// the banner would otherwise be gone. Harness options set the outside conditions: call sign,
// command line, display adapter or a failing allocation. Screen rows and columns count from 1,
// while string offsets and the video cursor count from 0.
const char* kBannerTop = "         ╔══════════════════════════════════════════════════════════╗           ";

TEST(Startup, ShowsTheBannerForEighteenTicksThenTheTerminalScreen) {
  Harness h(HarnessOptions{.start = false});
  h.launch();
  const std::string blank(80, ' ');
  const std::string banner[] = {
      kBannerTop,
      "         ║                                                          ║           ",
      "         ║ZEPHTRON  RADIO-TELETYPE TERMINAL FOR THE AMATEUR STATION ║           ",
      "         ║                       VERSION 1.2A                       ║           ",
      "         ║             WRITTEN FOR THE STATION BY QXQX              ║           ",
      "         ║                                                          ║           ",
      "         ╚══════════════════════════════════════════════════════════╝           ",
  };
  // Rows 9 to 15 map to banner[0] to banner[6]; the others must be blank, so leftovers around the
  // box fail too.
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(h.row(r), r >= 9 && r <= 15 ? banner[r - 9] : blank) << r;
  // row_bytes holds one byte per cell, whereas box characters take three bytes in the UTF-8 text
  // of row. Nine blanks, the frame and 23 blanks come first, so the text starts at offset 33,
  // which is column 34.
  EXPECT_EQ(h.row_bytes(12).find("VERSION 1.2A"), 33u);  // centred in the box
  EXPECT_EQ(h.video().cursor_row(), 25);  // off the screen: row 26, column 82
  EXPECT_EQ(h.video().cursor_col(), 81);
  h.run_ticks(17);
  EXPECT_EQ(h.row(9), kBannerTop);
  // The first of these 30 ticks is the eighteenth since launch and ends the banner; the finished
  // terminal is compared after 47 ticks in all.
  h.run_ticks(1 + 14 + 14 + 1);
  EXPECT_EQ(h.row(1), "═ DATE: 12/20/26 ════ ZEPHTRON PROGRAM VER 1.2A ══ BY QXQX ════ TIME: 10:00:02 ═");
  EXPECT_EQ(h.row(16), "╞╡ RECV BUFF:      0 ╞═════════╡  RECEIVE MODE  ╞═════════╡  75 BAUD - BAUDOT ╞╡");
  EXPECT_EQ(h.row(18), "╞╡ TYPE BUFF:      0 ╞════════════════════════════════════╡ ROW -  1 COL -  1 ╞╡");
  EXPECT_EQ(h.row(25), "═ 1:INFO 2:RX 3:LOAD 4:SAVE 5:EDIT/VIEW 6:CLR 7:FILL 8:BLOK/EDIT 9:PRN 10:VPIX ═");
  EXPECT_EQ(h.row(17), blank);
  for (int r : {2, 9, 15, 19, 24}) EXPECT_EQ(h.row(r), blank) << r;
  // Title and status lines black on light grey; windows in their sets.
  EXPECT_EQ(h.attr(1, 1), 0x70);
  EXPECT_EQ(h.attr(16, 40), 0x70);
  EXPECT_EQ(h.attr(2, 1), 0x0F);
  EXPECT_EQ(h.attr(15, 80), 0x0F);
  EXPECT_EQ(h.attr(19, 1), 0x1F);
  EXPECT_EQ(h.attr(24, 80), 0x1F);
  // Caps Lock is on; the border follows the border setting.
  EXPECT_TRUE(h.program().pf.keyboard.shift_flags() & kShiftCaps);
  EXPECT_EQ(h.video().border(), 7);
}

TEST(Startup, CallSignMissingIsExplainedOnceOnRow17) {
  Harness h(HarnessOptions{.call_sign = ""});
  std::string hint = " NO STATION CALL SIGN SET -- START WITH --call YOURCALL";
  hint.resize(80, ' ');
  EXPECT_EQ(h.row(17), hint);
  EXPECT_EQ(h.attr(17, 1), h.program().disp.notice.byte());
  // With a call sign the row stays blank.
  Harness with_call;
  EXPECT_EQ(with_call.row(17), std::string(80, ' '));
}

// The first two fields are the conditions, the last two the expected result. In the cases below
// snow is 1 when /snow is honoured and 2 otherwise.
struct DisplayCase {
  bool monochrome;
  std::vector<std::string> args;
  bool colour_sets;
  int snow;
};

class DisplayKind : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(DisplayKind, ChoosesAttributeSetsAndSnowMode) {
  const DisplayCase& c = GetParam();
  Harness h(HarnessOptions{.args = c.args, .monochrome = c.monochrome});
  Program& p = h.program();
  EXPECT_EQ(p.disp.colour, c.colour_sets);
  EXPECT_EQ(p.disp.snow, c.snow);
  // heading, frame, type, port editor, notice, server, marker, highlight, receive
  const AttrSet* sets[] = {&p.disp.heading, &p.disp.frame,  &p.disp.type,      &p.disp.port_editor, &p.disp.notice,
                           &p.disp.server,  &p.disp.marker, &p.disp.highlight, &p.disp.receive};
  // Both tables follow the order of sets, so a set added or moved there has to be added or moved
  // in both of them.
  const uint8_t colour[] = {0x2F, 0x6F, 0x1F, 0x3F, 0x67, 0x20, 0x79, 0x0E, 0x0F};
  const uint8_t mono[] = {0x70, 0x07, 0x0F, 0x70, 0x0F, 0x07, 0x70, 0x0F, 0x0F};
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(sets[i]->byte(), c.colour_sets ? colour[i] : mono[i]) << i;
    EXPECT_EQ(sets[i]->blink, 0) << i;
  }
  // The segment depends on the adapter alone: /comp on a colour adapter selects the monochrome
  // attributes but still writes at 0xB800.
  EXPECT_EQ(p.disp.video_segment, c.monochrome ? 0xB000 : 0xB800);
  // Snow mode has to blank the display at least once while drawing; without it the program must
  // not touch the video ports at all.
  if (c.snow == 1) EXPECT_GT(h.video().blank_count(), 0u);
  else EXPECT_EQ(h.video().port_accesses(), 0u);
}

// The mixed spellings show that options match in either case, and the fourth row that both work
// together.
INSTANTIATE_TEST_SUITE_P(
    Options, DisplayKind,
    ::testing::Values(DisplayCase{false, {}, true, 2}, DisplayCase{false, {"/COMP"}, false, 2},
                      DisplayCase{false, {"/Snow"}, true, 1}, DisplayCase{false, {"/comp", "/snow"}, false, 1},
                      // Three arguments: the command line is ignored.
                      DisplayCase{false, {"/comp", "/snow", "x"}, true, 2},
                      DisplayCase{true, {}, false, 2}));

TEST(Startup, AllocationFailureEndsWithItsMessage) {
  struct Case {
    int buffer;
    int column;
    const char* text;
  } cases[] = {{1, 9, "ERROR IN BLOCK-BAK BUFFER ALLOCATE -- PRESS ANY KEY TO CONTINUE"},
               {2, 24, "ERROR IN MSG PORT BUFFER ALLOCATE"},
               {3, 24, "ERROR IN LWINDOW BUFFER ALLOCATE"},
               {4, 24, "ERROR IN SWINDOW BUFFER ALLOCATE"},
               {5, 20, "ERROR IN XMIT_SENT_PTR BUFFER ALLOCATE"},
               {6, 26, "ERROR IN RECV BUFFER ALLOCATE"},
               {7, 26, "ERROR IN XMIT BUFFER ALLOCATE"}};
  // The buffer number picks the allocation that fails, so a fresh harness is needed for each case;
  // the program has already ended when the constructor returns.
  for (const Case& c : cases) {
    Harness h(HarnessOptions{.fail_allocation = c.buffer});
    EXPECT_TRUE(h.exited()) << c.buffer;
    EXPECT_EQ(h.exit_code(), 0);
    // The column counts from 1: column 24 means 23 blanks before the text, then blanks up to 80.
    std::string row12 = std::string(c.column - 1, ' ') + c.text;
    row12.resize(80, ' ');
    EXPECT_EQ(h.row(12), row12) << c.buffer;
    for (int r : {1, 11, 13, 25}) EXPECT_EQ(h.row(r), std::string(80, ' ')) << c.buffer << " row " << r;
    // Failures of buffers 1 to 6 ring the bell once; buffer 7 ends silently.
    EXPECT_EQ(h.ui().bells, c.buffer <= 6 ? 1 : 0);
    // Nothing was created: the files come later in start-up.
    EXPECT_FALSE(h.file_exists("RTYCONFG.DAT"));
  }
}

TEST(Startup, CtrlOThenCtrlUEndsTheProgram) {
  Harness h;
  // Ctrl-O only asks the question; the program must still be running until Ctrl-U answers it.
  h.ctrl('o');
  EXPECT_FALSE(h.exited());
  h.run_ticks(12);  // the chime
  h.ctrl('u');
  EXPECT_TRUE(h.exited());
  EXPECT_EQ(h.exit_code(), 0);
  EXPECT_EQ(h.row(2).substr(4, 6), "VY 73,");
  // The last five characters sent are the ANSI sequence that turns line wrap on, so nothing may be
  // written after it.
  EXPECT_EQ(h.ui().output.substr(h.ui().output.size() - 5), "\x1b[=7h");
}

TEST(Startup, ExitLeavesTheFarewellOnAClearedScreenAndEndsThePrinterLine) {
  Harness h;
  h.program().term.printer_echo = true;
  h.ctrl('o');
  h.run_ticks(12);
  h.ctrl('u');
  ASSERT_TRUE(h.exited());
  for (int r = 1; r <= 25; ++r) {
    std::string want(80, ' ');
    // The replaced lengths equal the lengths of the texts, 6 and 41, which keeps the expected row
    // at 80 characters.
    if (r == 2) want.replace(4, 6, "VY 73,");
    if (r == 3) want.replace(11, 41, "DE ZEPHTRON -- THE STATION IS OFF THE AIR");
    EXPECT_EQ(h.row(r), want) << r;
  }
  // Start-up had set the border to 7; leaving puts it back to black.
  EXPECT_EQ(h.video().border(), 0);
  EXPECT_TRUE(h.file("lpt1.out").ends_with("\r")) << h.file("lpt1.out");
  EXPECT_FALSE(h.program().link.vectors_taken);
  EXPECT_EQ(h.program().buf.recv.data, nullptr);
  EXPECT_NE(h.program().buf.block_bak, nullptr);  // BLOCK-BAK is not freed
}

}  // namespace
}  // namespace zt
