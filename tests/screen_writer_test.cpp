// The screen writer's keep rules, its window guard and snow mode.
#include <gtest/gtest.h>

#include "console/screen.h"
#include "frame/buffers.h"
#include "tests/harness.h"

namespace zt {
namespace {

// Runs a routine on a program context with its buffers allocated and the
// colour attribute sets chosen, without start-up.
void with_program(const std::function<void(Program&)>& body, Harness** out = nullptr) {
  Harness h(HarnessOptions{.entry = [&](Program& p) {
    allocate_buffers(p);
    choose_attribute_sets(p.disp);
    body(p);
  }});
  h.run_to_end(1000000);
  if (out) *out = nullptr;
}

TEST(ScreenWriter, KeepRulesOfTextFillAndAttributes) {
  with_program([](Program& p) {
    // A coloured, bright area.
    fill_cells(p, 5, 1, 80, 3, 4, 1, 0, '.');
    EXPECT_EQ(cell_attr(p, 5, 10), 0x4B);
    // 99/99 with intensity 0: characters only, colours and intensity kept.
    write_text(p, 5, 10, kKeep, kKeep, 0, 0, "AB");
    EXPECT_EQ(cell_char(p, 5, 10), 'A');
    EXPECT_EQ(cell_attr(p, 5, 11), 0x4B);
    // Intensity 1 sets, 2 (lowest bit 0) clears; 0 keeps.
    write_text(p, 5, 12, kKeep, kKeep, 2, 0, "C");
    EXPECT_EQ(cell_attr(p, 5, 12), 0x43);
    write_text(p, 5, 12, kKeep, kKeep, 0, 0, "C");
    EXPECT_EQ(cell_attr(p, 5, 12), 0x43);
    write_text(p, 5, 12, kKeep, kKeep, 1, 1, "C");
    EXPECT_EQ(cell_attr(p, 5, 12), 0xCB);  // blink always written
    // Fill treats intensity 99 as keep and 0 as a value.
    fill_cells(p, 5, 20, 2, 7, kKeep, kKeep, 0, '*');
    EXPECT_EQ(cell_attr(p, 5, 20), 0x4F);
    fill_cells(p, 5, 20, 2, kKeep, kKeep, 0, 0, '*');
    EXPECT_EQ(cell_attr(p, 5, 21), 0x47);
    // Set attributes writes all four fields and leaves the character.
    set_attributes(p, 5, 20, 1, 1, 2, 0, 0);
    EXPECT_EQ(cell_attr(p, 5, 20), 0x21);
    EXPECT_EQ(cell_char(p, 5, 20), '*');
    // Clear range clears blink and covers whole rows between.
    write_text(p, 6, 80, 7, 0, 1, 1, "X");
    clear_range(p, 6, 70, 7, 5, 2, 1, 1, '#');
    EXPECT_EQ(cell_attr(p, 6, 80), 0x1A);
    EXPECT_EQ(cell_char(p, 7, 5), '#');
    EXPECT_EQ(cell_char(p, 7, 6), ' ');
  });
}

TEST(ScreenWriter, EditorRowStopsAfter79AndSwapsMarkers) {
  with_program([](Program& p) {
    std::string text(100, 'x');
    EXPECT_EQ(write_editor_row(p, 3, 1, 7, 0, 0, 0, text.c_str()), 80);
    EXPECT_EQ(cell_char(p, 3, 79), 'x');
    EXPECT_EQ(cell_char(p, 3, 80), ' ');
    EXPECT_EQ(write_editor_row(p, 4, 1, 7, 0, 0, 0, "abc"), 3);
    p.scr.editor_block_mode = true;
    write_editor_row(p, 4, 1, 7, 1, 0, 0, "a\x10");
    EXPECT_EQ(cell_attr(p, 4, 1) & 0x77, 0x17);
    EXPECT_EQ(cell_attr(p, 4, 2) & 0x77, 0x71);
  });
}

TEST(ScreenWriter, SentTextRowShiftsLeftKeepingColumn80) {
  with_program([](Program& p) {
    std::string row;
    for (int i = 0; i < 80; ++i) row.push_back(static_cast<char>('0' + i % 10));
    write_text(p, 17, 1, 7, 1, 1, 0, row.c_str());
    shift_sent_row(p);
    EXPECT_EQ(cell_char(p, 17, 1), '1');
    EXPECT_EQ(cell_char(p, 17, 79), '9');
    EXPECT_EQ(cell_char(p, 17, 80), '9');
  });
}

TEST(ScreenWriter, WindowsSaveAndRestoreOnce) {
  with_program([](Program& p) {
    write_text(p, 19, 1, 7, 1, 1, 0, "TYPED");
    type_window(p, 0);
    clear_range(p, 19, 1, 24, 80, 7, 0, 0, ' ');
    type_window(p, 1);
    EXPECT_EQ(cell_char(p, 19, 1), 'T');
    EXPECT_EQ(cell_attr(p, 19, 1), 0x1F);
    write_text(p, 2, 1, 7, 0, 1, 0, "RX");
    recv_window(p, 0);
    write_text(p, 2, 1, 7, 0, 1, 0, "--");
    recv_window(p, 1);
    EXPECT_EQ(cell_char(p, 2, 1), 'R');
  });
}

TEST(ScreenWriter, SecondSaveEndsTheProgramThroughTheExit) {
  bool exited = false;
  Harness h;
  h.run_ticks(1);
  // Drive the guard on the running program's thread through an action.
  h.machine().at(h.now(), [&] {
    Program& p = h.program();
    type_window(p, 0);
    try {
      type_window(p, 0);
    } catch (const ProgramExit&) {
      exited = true;
      throw;
    }
  });
  h.run_ticks(10);
  EXPECT_TRUE(exited);
  EXPECT_TRUE(h.exited());
  ASSERT_FALSE(h.tones().empty());
  EXPECT_EQ(h.tones().front().hz, 802);
  EXPECT_EQ(h.row(2).substr(4, 6), "VY 73,");
}

TEST(ScreenWriter, StrayRestoreEndsTheProgram) {
  Harness h;
  h.machine().at(h.now(), [&] { recv_window(h.program(), 1); });
  h.run_ticks(10);
  EXPECT_TRUE(h.exited());
}

TEST(ScreenWriter, SnowModeBlanksEachBurstAndTheWindowCopyInBurstsOf300) {
  with_program([](Program& p) {
    p.disp.snow = 1;
    VideoAdapter& v = p.pf.video;
    uint64_t before = v.blank_count();
    write_text(p, 1, 1, 7, 0, 0, 0, "HELLO");
    EXPECT_EQ(v.blank_count(), before + 1);
    EXPECT_EQ(v.mode_control(), 0x29);  // display on again
    before = v.blank_count();
    recv_window(p, 0);  // 1,120 cells: four bursts
    EXPECT_EQ(v.blank_count(), before + 4);
    before = v.blank_count();
    clear_screen_cells(p, 7, 0, 0, ' ');  // 2,000 cells: seven bursts
    EXPECT_EQ(v.blank_count(), before + 7);
  });
}

TEST(ScreenWriter, PositionsOffTheScreenNeverWriteOutsideIt) {
  with_program([](Program& p) {
    std::string long_text(300, 'Z');
    write_text(p, 25, 70, 7, 0, 0, 0, long_text.c_str());
    fill_cells(p, 25, 1, 5000, 7, 0, 0, 0, 'Q');
    write_text(p, 40, 1, 7, 0, 0, 0, "X");
    EXPECT_EQ(cell_char(p, 25, 80), 'Q');
    // The page after the active one is untouched.
    EXPECT_EQ(p.pf.video.page(1)[0], 0);
  });
}

}  // namespace
}  // namespace zt
