// The operator's questions: the line input with its preset, edited flag,
// Esc rule, trimming and results; the yes/no prompt; the key wait and the
// row-17 notice; and the receive step every wait runs.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "console/input.h"
#include "console/screen.h"
#include "frame/buffers.h"
#include "frame/display.h"
#include "frame/program.h"
#include "link/timers.h"
#include "platform/keyboard.h"
#include "tests/harness.h"

namespace zt {
namespace {

// Drives the routines that wait for the operator and checks text, screen cells, cursor and tones
// between keys. Routine starts a prepared program in the harness and runs a given body in it;
// Field uses that to run line_input over a preset. The body runs only while the test lets time
// pass, so a test presses a key, runs some ticks and then looks. A key word holds the scan code in
// its high byte and the character in the low one, 0x1C0D being Enter with carriage return.
constexpr uint16_t kEnter = 0x1C0D, kBackspace = 0x0E08, kEsc = 0x011B;
// The tone of a refused key. Counting tones at this pitch is how the tests tell a refusal from a
// key ignored in silence.
constexpr int kRefusalHz = 802;

// Runs a routine on a prepared program (buffers, attribute sets, speaker),
// then lets the test press keys while it waits.
struct Routine {
  // Buffers are allocated before the texts that are written into them, and everything is set up
  // before the body runs. On return the body has already begun, so whatever it refers to must
  // exist before the Routine and outlive it.
  explicit Routine(std::function<void(Program&)> body)
      : h(HarnessOptions{.entry = [body](Program& p) {
          allocate_buffers(p);
          init_type_texts(p.buf);
          choose_attribute_sets(p.disp);
          init_speaker_values(p);
          body(p);
        }}) {
    h.run_ticks(3);  // the high tone at the start
  }
  // The five ticks give the routine time to take the key, so the caller can check its effect at
  // once.
  void key(uint16_t word) {
    h.press(word);
    h.run_ticks(5);
  }
  void text(const std::string& s) {
    // The cast to uint8_t keeps a character above 0x7F from being sign-extended over the scan
    // code.
    for (char c : s) key(static_cast<uint16_t>((scan_code_of(c) << 8) | static_cast<uint8_t>(c)));
  }
  // Counts from the start of the routine and is not reset, so later checks compare running totals.
  int refusals() { return h.tones_at(kRefusalHz); }
  std::string cells(int row, int col, int n) const { return h.cells(row, col, n); }
  Harness h;
};

// A line input on row 17 from column 27 over a field with a preset.
struct Field {
  // The preset is copied first because making the Routine already starts the input. The body holds
  // this, so a Field must stay where it was built. It draws the preset itself before calling
  // line_input, and edited sets the flag as an earlier input would have left it.
  explicit Field(const char* preset, int limit = 48, bool edited = false) {
    std::strcpy(text, preset);
    routine = std::make_unique<Routine>([this, limit, edited](Program& p) {
      p.in.edited = edited;
      write_text(p, 17, 27, p.disp.frame, text);
      result = line_input(p, text, 27, 17, limit);
    });
  }
  Routine& r() { return *routine; }
  bool done() const { return routine->h.finished(); }
  char text[64] = {};
  // Stays -1 until line_input returns, then 0 for Enter with a text or 27 for Esc.
  int result = -1;
  // Declared last and so destroyed first, while the text and result that the body writes to still
  // exist.
  std::unique_ptr<Routine> routine;
};

TEST(LineInput, PresetTextAndThreeBackspaces) {
  Field f("C:\\PIX\\A");  // eight characters
  Harness& h = f.r().h;
  // The video counts from 0, rows and columns of the program from 1. Eight characters from column
  // 27 put the cursor at 35, and three backspaces take it back to 32.
  EXPECT_EQ(h.video().cursor_col() + 1, 35);
  EXPECT_EQ(h.video().cursor_row() + 1, 17);
  EXPECT_EQ(h.video().cursor_start(), 0);  // the block cursor
  EXPECT_TRUE(h.program().in.line_input_active);
  for (int i = 0; i < 3; ++i) f.r().key(kBackspace);
  EXPECT_EQ(h.video().cursor_col() + 1, 32);
  // Nine cells are read, more than the text has, to see that the erased characters are blanked on
  // the screen too.
  EXPECT_EQ(f.r().cells(17, 27, 9), "C:\\PI    ");
  EXPECT_STREQ(f.text, "C:\\PI");
  f.r().text("X");
  EXPECT_EQ(f.r().cells(17, 27, 9), "C:\\PIX   ");
  f.r().key(kEnter);
  ASSERT_TRUE(f.done());
  EXPECT_EQ(f.result, 0);
  EXPECT_STREQ(f.text, "C:\\PIX");
  EXPECT_FALSE(h.program().in.line_input_active);
  EXPECT_EQ(h.video().cursor_start(), 8);  // back to the 8-to-8 shape
  EXPECT_EQ(h.video().cursor_row() + 1, 24);  // at the text-entry cursor
}

// The preset fills the limit of 11 exactly, so the L is refused with one tone. Backspace makes
// room for one more character; that round then needs an Enter of its own to end.
TEST(LineInput, AFullFieldRefusesCharactersButTakesTheEditingKeys) {
  for (uint16_t last : {kBackspace, kEnter, kEsc}) {
    SCOPED_TRACE(last);
    Field f("ABCDEFGHIJK", 11);
    f.r().text("L");
    EXPECT_EQ(f.r().refusals(), 1);
    EXPECT_STREQ(f.text, "ABCDEFGHIJK");
    EXPECT_FALSE(f.done());
    f.r().key(last);
    if (last == kBackspace) {
      EXPECT_STREQ(f.text, "ABCDEFGHIJ");
      f.r().text("Z");
      EXPECT_STREQ(f.text, "ABCDEFGHIJZ");
      f.r().key(kEnter);
    }
    ASSERT_TRUE(f.done());
    EXPECT_EQ(f.result, last == kEsc ? 27 : 0);
  }
}

// Whether the field is empty is decided before trimming: nothing typed gives 27, but three blanks
// give 0 with an empty text. Blanks inside the text stay.
TEST(LineInput, EnterTrimsBlanksAndTakesAnEmptyFieldAsEsc) {
  struct Case {
    const char* typed;
    int result;
    const char* text;
  } cases[] = {
      {"  AB CD  ", 0, "AB CD"},
      {"", 27, ""},
      {"   ", 0, ""},
      {"W1AW", 0, "W1AW"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Field f("");
    f.r().text(c.typed);
    f.r().key(kEnter);
    ASSERT_TRUE(f.done());
    EXPECT_EQ(f.result, c.result);
    EXPECT_STREQ(f.text, c.text);
  }
}

// What counts is the edited flag, not the text: typing G and erasing it restores ABCDEF, and Esc
// still clears the field.
TEST(LineInput, EscKeepsOnlyAnUntouchedPresetOfThreeOrMore) {
  struct Case {
    const char* preset;
    const char* typed;  // typed and then erased again
    bool edited_before;
    const char* text;
  } cases[] = {
      {"ABCDEF", "", false, "ABCDEF"},
      {"ABC", "", false, "ABC"},
      {"AB", "", false, ""},
      {"ABCDEF", "G", false, ""},
      {"ABCDEF", "", true, ""},  // the flag from an earlier input counts
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.preset) + "/" + c.typed);
    Field f(c.preset, 48, c.edited_before);
    f.r().text(c.typed);
    for (size_t i = 0; i < std::strlen(c.typed); ++i) f.r().key(kBackspace);
    f.r().key(kEsc);
    ASSERT_TRUE(f.done());
    EXPECT_EQ(f.result, 27);
    EXPECT_STREQ(f.text, c.text);
    // The input leaves the flag set when it ends, so it carries over into the next input unless it
    // is reset.
    EXPECT_EQ(f.r().h.program().in.edited, c.edited_before || c.typed[0] != 0);
  }
}

TEST(LineInput, ExtendedKeysAreRefusedExceptDeleteAsBackspace) {
  Field f("ABCD");
  Routine& r = f.r();
  int col = r.h.video().cursor_col();
  for (uint8_t scan : {scan::kLeft, scan::kUp, scan::kF1, scan::kHome}) r.key(static_cast<uint16_t>(scan << 8));
  EXPECT_EQ(r.refusals(), 4);
  EXPECT_STREQ(f.text, "ABCD");
  EXPECT_EQ(r.h.video().cursor_col(), col);
  r.key(static_cast<uint16_t>(scan::kDelete << 8));
  EXPECT_STREQ(f.text, "ABC");
  EXPECT_EQ(r.cells(17, 27, 4), "ABC ");
  EXPECT_EQ(r.refusals(), 4);
  // A refused key also drops what was typed ahead.
  BiosKeyboard& k = r.h.program().pf.keyboard;
  // Both keys go straight into the keyboard with no ticks between them, so the X is already
  // waiting when the Right key is refused.
  k.press(static_cast<uint16_t>(scan::kRight << 8));
  k.press(0x2D58);  // X
  r.h.run_ticks(6);
  EXPECT_STREQ(f.text, "ABC");
  EXPECT_EQ(k.pending(), 0);
  r.key(kEnter);
  EXPECT_EQ(f.result, 0);
}

TEST(LineInput, OtherControlCodesAreIgnoredSilently) {
  Field f("AB");
  f.r().key(0x1E01);  // Ctrl-A
  f.r().key(0x0F09);  // Tab
  EXPECT_STREQ(f.text, "AB");
  EXPECT_EQ(f.r().refusals(), 0);
  EXPECT_FALSE(f.done());
}

// The same eleven characters arrive in both rounds and are counted in both; only the display
// differs. The typed W1 must come through unmixed with them.
TEST(LineInput, ReceptionGoesOnByTheInEditorFlag) {
  for (bool in_editor : {false, true}) {
    SCOPED_TRACE(in_editor);
    char field[16] = {};
    Routine r([&](Program& p) {
      p.link.code = LineCode::Ascii;
      p.in.in_editor = in_editor;
      line_input(p, field, 27, 17, 11);
    });
    r.text("W1");
    r.h.receive("CQ DE K2XYZ");
    r.h.run_seconds(2);
    Program& p = r.h.program();
    EXPECT_EQ(p.buf.recv.received, 11u);
    // Outside the editor the receive window shows it and the clock runs;
    // inside it the text is stored unseen.
    EXPECT_EQ(r.h.row(15).substr(0, 11), in_editor ? std::string(11, ' ') : "CQ DE K2XYZ");
    EXPECT_EQ(r.h.row(1).substr(70, 8), in_editor ? std::string(8, ' ') : "10:00:02");
    r.key(kEnter);
    EXPECT_STREQ(field, "W1");
  }
}

// Other keys, the letter X and Esc among them, neither end the prompt nor sound the refusal tone.
// The answer is 1 for y and 0 for n in either case.
TEST(YesNo, OnlyYAndNEndIt) {
  for (char answer : {'y', 'Y', 'n', 'N'}) {
    SCOPED_TRACE(answer);
    int result = -1;
    Routine r([&](Program& p) { result = yes_no(p, 17, 62); });
    EXPECT_EQ(r.h.video().cursor_col() + 1, 62);
    for (uint16_t k : {kEsc, kEnter, uint16_t(scan::kF1 << 8), uint16_t(scan::kUp << 8), uint16_t(scan::kDown << 8),
                       uint16_t(0x2D58)})
      r.key(k);
    EXPECT_FALSE(r.h.finished());
    EXPECT_EQ(r.refusals(), 0);
    r.key(static_cast<uint16_t>((scan_code_of(answer) << 8) | answer));
    ASSERT_TRUE(r.h.finished());
    EXPECT_EQ(result, answer == 'y' || answer == 'Y' ? 1 : 0);
  }
}

TEST(KeyWait, RunsTheClockUntilAnyKey) {
  Routine r([](Program& p) { key_wait(p); });
  r.h.run_seconds(3);
  EXPECT_EQ(r.h.row(1).substr(70, 8), "10:00:03");
  EXPECT_FALSE(r.h.finished());
  // A function key has no character, only a scan code, and must end the wait as well.
  r.key(static_cast<uint16_t>(scan::kF7 << 8));
  EXPECT_TRUE(r.h.finished());
  EXPECT_EQ(r.h.program().pf.keyboard.pending(), 0);  // the key is not passed on
}

TEST(Row17Notice, ShowsTheTextWithItsToneAndRestoresTheRow) {
  Routine r([](Program& p) {
    write_text(p, 17, 1, 7, 0, 0, 0, "TICKER TEXT");
    row17_notice(p, "  A NOTICE -- PRESS ANY KEY TO CONTINUE", 7, 4, 1, true);
  });
  r.h.run_ticks(6);
  EXPECT_EQ(r.cells(17, 1, 39), "  A NOTICE -- PRESS ANY KEY TO CONTINUE");
  // Foreground 7, background 4 and the bright bit 1 make 4 * 16 + 8 + 7 = 0x4F.
  EXPECT_EQ(r.h.attr(17, 3), 0x4F);
  ASSERT_FALSE(r.h.tones().empty());
  EXPECT_NEAR(r.h.tones().back().hz, 704, 2);
  EXPECT_FALSE(r.h.finished());
  r.key(0x1E61);
  ASSERT_TRUE(r.h.finished());
  // The notice is longer than the old text, so the three blanks after it show that the rest of the
  // row was restored too.
  EXPECT_EQ(r.cells(17, 1, 14), "TICKER TEXT   ");
  EXPECT_EQ(r.h.attr(17, 1), 0x07);
}

}  // namespace
}  // namespace zt
