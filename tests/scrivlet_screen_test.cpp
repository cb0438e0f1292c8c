// The editor's screen and keys, run on the simulated platform: what entry
// draws, how texts of every shape show, the row-25 messages and their
// limits, the 20-column shift, moves over long rows, the new-line keys, the
// undo line, block mode with its markers and operations, the help box, and
// reception going on unseen.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "editor/scrivlet_block.h"
#include "editor/scrivlet_keys.h"
#include "frame/buffers.h"
#include "frame/program.h"
#include "link/timers.h"
#include "platform/cp437.h"
#include "platform/keyboard.h"
#include "tests/harness.h"

namespace zt {
namespace {

// A key word carries the scan code in its high byte and the character in its low byte, so 0x1C0D
// is scan code 0x1C with CR. A key without a character has a zero low byte.
constexpr uint16_t kEsc = 0x011B, kEnter = 0x1C0D, kBackspace = 0x0E08;
// The two pitches let a test tell which refusal it heard. 704 Hz sounds for a full row or a full
// buffer and for Ctrl-D and Ctrl-O outside block mode; 802 Hz sounds for the other refused keys.
constexpr int kErrorHz = 704, kRefusalHz = 802;
const std::string kBlank(80, ' ');
const char* const kEditKeys = "═  F1:HELP  ══  F3:READIN FILE  ══  F4:SAVE  ══  F8:BLOCK  ══  <ESC>:EXIT EDIT ═";

// The editor on a pix buffer holding `text`, entered `visits` times.
struct Editor {
  // The entry closure captures text and visits by value, so it does not depend on the
  // constructor's parameters when the harness runs it.
  explicit Editor(std::string text, int visits = 1, bool mono = false)
      : h(HarnessOptions{.monochrome = mono, .entry = [text, visits](Program& p) {
          // The buffers must be allocated before the memcpy below writes into p.buf.pix.
          allocate_buffers(p);
          init_type_texts(p.buf);
          // Video mode 7 is the monochrome text mode. The colour flag is set before
          // choose_attribute_sets, which takes p.disp.
          p.disp.colour = p.pf.video.mode() != 7;
          choose_attribute_sets(p.disp);
          init_speaker_values(p);
          p.link.code = LineCode::Ascii;
          // Nothing here limits the copy, so a test must pass a text that fits the pix buffer and
          // whose size fits pix_length's 16 bits. The longest used here is kEdCapacity bytes.
          std::memcpy(p.buf.pix.get(), text.data(), text.size());
          p.buf.pix_length = static_cast<uint16_t>(text.size());
          std::strcpy(p.pix.name, "CAT.TXT");
          // With two visits, the Esc that ends the first goes straight into the second on the same
          // Program, so whatever the editor keeps there carries over.
          for (int i = 0; i < visits; ++i) edit_pix_text(p);
        }}),
        p(h.program()) {
    // The first tick lets the editor draw its screen, so a test can look at it as soon as the
    // constructor returns.
    h.run_ticks(1);
  }
  void key(uint16_t word) {
    h.press(word);
    // The ticks give the editor time to handle the key and redraw, so a check may follow the call
    // directly.
    h.run_ticks(10);
  }
  void ext(uint8_t scan, int times = 1) {
    for (int i = 0; i < times; ++i) key(static_cast<uint16_t>(scan << 8));
  }
  // The mask turns a letter into its control code: 'J' is 0x4A and gives 0x0A, 'Y' is 0x59 and
  // gives 0x19.
  void ctrl(char c) { key(static_cast<uint16_t>((scan_code_of(c) << 8) | (c & 0x1F))); }
  void type(const std::string& s) {
    // The cast to uint8_t keeps a character above 0x7F from being sign-extended over the scan
    // code.
    for (char c : s) key(static_cast<uint16_t>((scan_code_of(c) << 8) | static_cast<uint8_t>(c)));
  }
  std::string row(int r) const { return h.row(r); }        // UTF-8
  std::string bytes(int r) const { return h.row_bytes(r); }  // CP437
  // The cells come back as CP437 bytes, with r and c counted from 1, so expected text with frame
  // characters goes through cp437() first.
  std::string cells(int r, int c, int n) const { return h.cells(r, c, n); }
  // Reads the model and not the screen: k counts window rows from 0, so row 0 is screen row 2. The
  // result is the whole row whatever the view's offset, without its end indicator.
  std::string text(int k) const {
    const EdRow& r = p.ed.text.row(k);
    return std::string(reinterpret_cast<const char*>(r.text), r.len);
  }
  // The tests read this after an Esc, when the edited text is back in the pix buffer.
  std::string pix() const { return std::string(reinterpret_cast<const char*>(p.buf.pix.get()), p.buf.pix_length); }
  // The video counts from 0 and the tests from 1. A result of 26 means the cursor is parked below
  // the 25-line screen, which is how the boxes hide it.
  int cursor_row() { return h.video().cursor_row() + 1; }
  int cursor_col() { return h.video().cursor_col() + 1; }
  ScrivletText& t() { return p.ed.text; }
  // h must stay declared before p: members are initialised in declaration order, and p is bound to
  // h.program().
  Harness h;
  Program& p;
};

// Returns a window row as CP437 cells: the UTF-8 text s padded with blanks
// to 79 characters, then the column-80 character.
std::string line(const std::string& s, const std::string& c80 = " ") {
  // Converting first makes size() count screen cells, since a frame character takes several bytes
  // in UTF-8 and one in CP437. s may fill at most 79 cells, or the padding length would wrap
  // around.
  std::string t = cp437(s);
  return t + std::string(79 - t.size(), ' ') + cp437(c80);
}

// The alphabet repeats every 26 characters, so a view shifted by 20 columns shows different
// letters and a wrong offset fails the comparison.
std::string letters(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += static_cast<char>('a' + i % 26);
  return s;
}

TEST(EditorScreen, EntryDrawsTitleWindowStatusAndKeyLines) {
  Editor e("HELLO\r\nWORLD\rNEXT\nEND");
  EXPECT_EQ(e.row(1), "╞═════════════════╡ SCRIVLET ╞════════════╡ FILE: CAT.TXT ╞════════════════════╡");
  // Column 80 tells how the row ends: "<" for CR LF, "-" for CR alone, "J" for LF alone, blank for
  // no line end.
  EXPECT_EQ(e.bytes(2), line("HELLO", "<"));
  EXPECT_EQ(e.bytes(3), line("WORLD", "-"));
  EXPECT_EQ(e.bytes(4), line("NEXT", "J"));
  EXPECT_EQ(e.bytes(5), line("END"));
  for (int r = 6; r <= 23; ++r) EXPECT_EQ(e.bytes(r), kBlank) << "row " << r;
  // The line ends count in the size: 7 + 6 + 5 + 3 = 21 bytes, which leaves 65479 of 65500 free.
  EXPECT_EQ(e.row(24), "╞═╡ BUFFER FREE:  65479 ╞═╡ R:    1 ╞═╡ C:   1 ╞═╡ INS ╞═╡ FILE SIZE:     21 ╞═╡");
  EXPECT_EQ(e.row(25), "═  F1:HELP  ══  F3:READIN FILE  ══  F4:SAVE  ══  F8:BLOCK  ══  <ESC>:EXIT EDIT ═");
  EXPECT_EQ(e.h.attr(1, 1), 0x70);
  EXPECT_EQ(e.h.attr(24, 40), 0x70);
  EXPECT_EQ(e.h.attr(2, 1), 0x0E);  // the cursor row: yellow on black, bright
  EXPECT_EQ(e.h.attr(2, 80), 0x0E);
  EXPECT_EQ(e.h.attr(3, 1), 0x07);
  EXPECT_EQ(e.cursor_row(), 2);
  EXPECT_EQ(e.cursor_col(), 1);
  EXPECT_EQ(e.h.video().cursor_start(), 8);  // insert: the thin cursor
  // The paint follows the cursor.
  e.ext(scan::kDown);
  EXPECT_EQ(e.h.attr(2, 1), 0x07);
  EXPECT_EQ(e.h.attr(3, 1), 0x0E);
  EXPECT_EQ(e.cells(24, 27, 10), cp437("╡ R:    2 "));
  e.key(kEsc);
  EXPECT_TRUE(e.h.finished());
  EXPECT_EQ(e.pix(), "HELLO\r\nWORLD\rNEXT\nEND");
}

TEST(EditorScreen, MonochromePaintsTheCursorRowBrightWhite) {
  // The third argument starts the platform in monochrome, which gives the cursor row 0x0F instead
  // of the 0x0E seen in colour.
  Editor e("A\r\n", 1, true);
  EXPECT_EQ(e.h.attr(2, 1), 0x0F);
}

TEST(EditorScreen, TextsOfEveryShapeShowAsTheirRows) {
  std::string text = std::string(300, 'x') + "\r\n" + "A\r\r\nB\tC\r\n\xC8\xC9\r\nEND\x1A" "GONE";
  Editor e(text);
  // A line longer than a row: 79 characters and "+", the rest on the next
  // row (228 to a row, no line end until the last).
  EXPECT_EQ(e.row(2), std::string(79, 'x') + "+");
  EXPECT_EQ(e.text(0).size(), 228u);
  // 300 characters less the 228 on the first row leave 72 here, and the line end belongs to this
  // last part.
  EXPECT_EQ(e.bytes(3), line(std::string(72, 'x'), "<"));
  EXPECT_EQ(e.bytes(4), line("A", "-"));       // CR CR LF: CR alone, then CR LF
  EXPECT_EQ(e.bytes(5), line("", "<"));
  EXPECT_EQ(e.bytes(6), line("B        C", "<"));  // TAB: eight spaces
  EXPECT_EQ(e.bytes(7), line("HI", "<"));      // bit 7 cleared
  EXPECT_EQ(e.bytes(8), line("END"));          // the text ends at 0x1A
  EXPECT_EQ(e.bytes(9), kBlank);
  e.key(kEsc);
  // The buffer gets the text as the editor held it: the TAB stays eight spaces, bit 7 stays
  // cleared and nothing from 0x1A on returns. The line ends, CR CR LF included, come back
  // unchanged.
  EXPECT_EQ(e.pix(), std::string(300, 'x') + "\r\nA\r\r\nB        C\r\nHI\r\nEND");
}

TEST(EditorScreen, A230CharacterLineScrolledOffTheTopAndBackKeepsItsCharacters) {
  std::string long_line = letters(230);
  std::string text = long_line + "\r\n";
  for (int i = 0; i < 40; ++i) text += "ROW " + std::to_string(i) + "\r\n";
  Editor e(text);
  EXPECT_EQ(e.row(2), long_line.substr(0, 79) + "+");
  EXPECT_EQ(e.bytes(3), line(long_line.substr(228), "<"));
  // The first 21 Downs reach the last of the 22 window rows and the other 9 scroll. The long line
  // takes two rows, so the tenth row, now on top, is ROW 7.
  e.ext(scan::kDown, 30);  // the window scrolls up 9 rows
  EXPECT_EQ(e.bytes(2), line("ROW 7", "<"));
  e.ext(scan::kUp, 30);
  // Pulled back from its end: three characters, then 227 with the line end.
  EXPECT_EQ(e.bytes(2), line(long_line.substr(0, 3)));
  EXPECT_EQ(e.row(3), long_line.substr(3, 79) + "+");
  EXPECT_EQ(e.t().line, 1);
  e.key(kEsc);
  EXPECT_EQ(e.pix(), text);
}

TEST(EditorScreen, The225thCharacterIsRefusedInInsertModeButOverwriteReplacesUpTo224) {
  Editor e(std::string(224, 'a') + "\r\n");
  e.ext(scan::kEnd);
  EXPECT_EQ(e.t().column, 225);
  // The view moves in steps of 20: an offset of 140 would put column 225 at 85, beyond the window,
  // so it goes on to 160 and shows it at 65.
  EXPECT_EQ(e.cursor_col(), 225 - 160);
  e.type("X");
  EXPECT_EQ(e.h.tones_at(kErrorHz), 1);
  EXPECT_EQ(e.cells(25, 30, 21), cp437(" INPUT FIELD IS FULL "));
  EXPECT_EQ(e.h.attr(25, 30), 0x47);
  EXPECT_EQ(e.t().size, 226);
  e.ext(scan::kInsert);  // the next key gives the key line back
  EXPECT_EQ(e.row(25), "═  F1:HELP  ══  F3:READIN FILE  ══  F4:SAVE  ══  F8:BLOCK  ══  <ESC>:EXIT EDIT ═");
  EXPECT_EQ(e.cells(24, 52, 3), cp437("OVR"));
  EXPECT_EQ(e.h.video().cursor_start(), 0);  // overwrite: the block cursor
  e.type("Y");  // index 224: still full
  EXPECT_EQ(e.h.tones_at(kErrorHz), 2);
  // Left goes back from index 224 to 223, the last place where overwriting is allowed.
  e.ext(scan::kLeft);
  e.type("Z");  // the 224th character is replaced
  e.ext(scan::kHome);
  e.type("Q");
  EXPECT_EQ(e.text(0), "Q" + std::string(222, 'a') + "Z");
  EXPECT_EQ(e.t().size, 226);
  e.ext(scan::kInsert);
}

TEST(EditorScreen, ARow25MessageInBlockModeIsWhiteOnRedOverTheBrightFields) {
  Editor e(std::string(224, 'a') + "\r\n");
  e.ext(scan::kF8);
  ASSERT_EQ(e.h.attr(25, 39), 0x7F);  // the end marker's CLR, bright
  e.ext(scan::kEnd);
  e.type("X");
  EXPECT_EQ(e.cells(25, 30, 21), cp437(" INPUT FIELD IS FULL "));
  // The message covers columns 30 to 50 and so both fields of the end marker, at 35 and 39. Its
  // paint must replace theirs, and the next key must bring theirs back.
  for (int c = 30; c <= 50; ++c) EXPECT_EQ(e.h.attr(25, c), 0x47) << "column " << c;
  e.ext(scan::kLeft);  // the next key gives block mode's key line back
  EXPECT_EQ(e.row(25), "═ CTRL B: SET/CLR START ═ CTRL E: SET/CLR END ══ CTRL D: DELETE ═ CTRL O: COPY ═");
  EXPECT_EQ(e.h.attr(25, 39), 0x7F);
}

TEST(EditorScreen, AFullBufferRefusesEvenAnOverwriteAndNewLines) {
  std::string text;
  while (text.size() < static_cast<size_t>(kEdCapacity)) text += "0123456789ABCDEFGHI\r\n";
  // Cuts the last line short so that the size is exactly kEdCapacity and the free count reads 0.
  text.resize(kEdCapacity);
  Editor e(text);
  EXPECT_EQ(e.cells(24, 18, 6), "     0");
  e.ext(scan::kInsert);
  // Overwriting would add no byte, yet the full buffer is tested first and the character is
  // refused.
  e.type("Z");
  EXPECT_EQ(e.cells(25, 30, 21), cp437("  PIX BUFFER IS FULL "));
  EXPECT_EQ(e.text(0), "0123456789ABCDEFGHI");
  e.key(kEnter);  // the error tone, no message
  // The count runs from the start of the test: one tone for the Z and one for Enter.
  EXPECT_EQ(e.h.tones_at(kErrorHz), 2);
  EXPECT_EQ(e.row(25), kEditKeys);
  EXPECT_EQ(e.t().size, kEdCapacity);
  e.key(kEsc);
  EXPECT_EQ(e.pix(), text);
}

TEST(EditorScreen, TypingAtScreenColumn79ShiftsTheViewBy20) {
  Editor e("");
  std::string typed = letters(78);
  e.type(typed);
  EXPECT_EQ(e.cursor_col(), 79);
  e.type("z");
  // The 79th character would put the cursor at screen column 80. The offset goes to 20 instead,
  // and column 80 shows at 60.
  EXPECT_EQ(e.t().offset, 20);
  EXPECT_EQ(e.t().column, 80);
  EXPECT_EQ(e.cursor_col(), 60);
  EXPECT_EQ(e.bytes(2), line(typed.substr(20) + "z"));
  e.type(letters(19));
  // Column 99 less the offset of 20 is 79, the last place before another shift, so one more
  // character moves the offset to 40.
  EXPECT_EQ(e.cursor_col(), 79);
  EXPECT_EQ(e.bytes(2), line((typed + "z" + letters(19)).substr(20)));
  e.type("!");
  EXPECT_EQ(e.t().offset, 40);
  EXPECT_EQ(e.cursor_col(), 60);
  e.ext(scan::kHome);
  EXPECT_EQ(e.t().offset, 0);
  EXPECT_EQ(e.row(2), (typed + "z" + letters(19)).substr(0, 79) + "+");
}

TEST(EditorScreen, DownFromBeyondColumn79OntoALongRowKeepsTheColumnInView) {
  Editor e(letters(150) + "\r\n" + letters(200) + "\r\nSHORT\r\n");
  e.ext(scan::kEnd);
  EXPECT_EQ(e.t().column, 151);
  EXPECT_EQ(e.cursor_col(), 71);
  e.ext(scan::kDown);
  EXPECT_EQ(e.t().column, 151);
  EXPECT_EQ(e.cursor_col(), 71);
  // All window rows share one offset. Column 151 needs 80, so this row is drawn from its 81st
  // character, and "+" says that more than 79 remain.
  EXPECT_EQ(e.row(3), letters(200).substr(80, 79) + "+");
  e.ext(scan::kDown);  // onto a short row: after its end, the view back at 0
  EXPECT_EQ(e.t().column, 6);
  EXPECT_EQ(e.cursor_col(), 6);
  EXPECT_EQ(e.row(3), letters(200).substr(0, 79) + "+");
}

TEST(EditorScreen, DeleteAtTheEndOfTheLastRowDoesNothing) {
  Editor e("AB\r\nCD");
  e.ext(scan::kDown);
  e.ext(scan::kEnd);
  e.ext(scan::kDelete);
  EXPECT_EQ(e.t().size, 6);
  EXPECT_TRUE(e.h.tones().empty());
  e.ext(scan::kUp);
  e.ext(scan::kEnd);
  e.ext(scan::kDelete);  // joins "CD" onto "AB"
  EXPECT_EQ(e.bytes(2), line("ABCD"));
  // The join takes out the CR LF, so 6 bytes become 4. "CD" had no line end, so the joined row has
  // none either.
  EXPECT_EQ(e.t().size, 4);
}

TEST(EditorScreen, JoiningRowsOfMoreThan225LeavesTheRestOnTheRowBelow) {
  Editor e(std::string(200, 'a') + "\r\n" + std::string(100, 'b') + "\r\nC\r\n");
  e.ext(scan::kEnd);
  e.ext(scan::kDelete);
  // A joined row is filled up to 225 characters: the 200 take 25 from the row below, where 75 stay
  // with their line end.
  EXPECT_EQ(e.text(0), std::string(200, 'a') + std::string(25, 'b'));
  EXPECT_FALSE(e.t().row(0).has_end());
  EXPECT_EQ(e.text(1), std::string(75, 'b'));
  EXPECT_EQ(e.t().row(1).indicator, '<');
  EXPECT_EQ(e.text(2), "C");
  EXPECT_EQ(e.t().size, 305);  // the line end's two bytes less
  // Backspace at the start of the row below joins the same way: nothing
  // to take back, the line end is already gone.
  e.ext(scan::kDown);
  e.ext(scan::kHome);
  e.key(kBackspace);
  EXPECT_EQ(e.t().cursor, 0);
  EXPECT_EQ(e.t().column, 226);
  EXPECT_EQ(e.t().size, 305);
  e.key(kEsc);
  // A row without a line end runs on into the next one when the text is written back, so the two
  // rows become one line of 300.
  EXPECT_EQ(e.pix(), std::string(200, 'a') + std::string(100, 'b') + "\r\nC\r\n");
}

TEST(EditorScreen, CtrlJOpensAnLfLineAboveAndCtrlNAnEmptyLineStayingOnIt) {
  Editor e("ONE\r\nTWO\r\n");
  e.ext(scan::kDown);
  e.ext(scan::kRight);
  // The cursor stands inside TWO, but Ctrl-J does not split the row: the new line opens above it,
  // and the cursor moves down with TWO to its first column.
  e.ctrl('J');
  EXPECT_EQ(e.bytes(3), line("", "J"));
  EXPECT_EQ(e.bytes(4), line("TWO", "<"));
  EXPECT_EQ(e.cursor_row(), 4);
  EXPECT_EQ(e.cursor_col(), 1);
  EXPECT_EQ(e.t().line, 3);
  e.ctrl('N');
  EXPECT_EQ(e.bytes(4), line("", "<"));
  EXPECT_EQ(e.bytes(5), line("TWO", "<"));
  EXPECT_EQ(e.cursor_row(), 4);
  e.key(kEnter);  // insert mode: CR LF at the cursor
  // The low byte 0x0D is the same as Enter's; only the scan code, 0x32 against 0x1C, tells the two
  // keys apart.
  e.key(0x320D);  // Ctrl-M: CR alone
  e.key(kEsc);
  // After ONE come the LF of Ctrl-J, the CR LF of Enter, the CR of Ctrl-M and last the CR LF of
  // Ctrl-N, pushed down by the two typed above it.
  EXPECT_EQ(e.pix(), "ONE\r\n\n\r\n\r\r\nTWO\r\n");
}

TEST(EditorScreen, CtrlYThenCtrlRTwiceWithinTheNewLineLimit) {
  Editor e("A\r\nB\r\nC\r\n");
  e.ext(scan::kDown);
  e.ctrl('Y');
  EXPECT_EQ(e.bytes(3), line("C", "<"));
  e.ctrl('R');
  // A restore does not use up the saved line, so a second Ctrl-R inserts B again.
  e.ctrl('R');
  EXPECT_EQ(e.bytes(3), line("B", "<"));
  EXPECT_EQ(e.bytes(4), line("B", "<"));
  EXPECT_EQ(e.bytes(5), line("C", "<"));
  e.key(kEsc);
  EXPECT_EQ(e.pix(), "A\r\nB\r\nB\r\nC\r\n");

  // Each restore needs the size below 65,274.
  std::string text = "XY\r\n";
  // The size starts at the limit less 2. Ctrl-Y takes 4 bytes and the first Ctrl-R returns them.
  // The second still starts below the limit and ends 2 above it, and the third is refused: the
  // size is tested before the insertion, not after.
  text += std::string(kEdNewLineLimit - 2 - text.size(), 'z');
  Editor f(text);
  f.ctrl('Y');
  f.ctrl('R');
  EXPECT_EQ(f.t().size, kEdNewLineLimit - 2);
  f.ctrl('R');
  EXPECT_EQ(f.t().size, kEdNewLineLimit + 2);
  f.ctrl('R');
  EXPECT_EQ(f.h.tones_at(kRefusalHz), 1);
  EXPECT_EQ(f.t().size, kEdNewLineLimit + 2);
}

TEST(EditorScreen, OverwriteIsKeptOnReEntry) {
  Editor e("A", 2);
  e.ext(scan::kInsert);
  e.key(kEsc);
  EXPECT_EQ(e.cells(24, 52, 3), cp437("OVR"));
  EXPECT_EQ(e.h.video().cursor_start(), 0);
  e.type("B");
  e.key(kEsc);
  // B replaced A. In insert mode the text would have become "BA".
  EXPECT_EQ(e.pix(), "B");
}

TEST(EditorScreen, AKeystrokeRedrawsOnlyTheCursorRowAndTheChangedFields) {
  Editor e("ONE\r\nTWO\r\n");
  // A cell is two bytes, character then attribute, with rows and columns from 0. The model knows
  // nothing of the planted '#', so it survives only where the editor does not draw.
  e.h.video().page(0)[(9 * 80 + 4) * 2] = '#';    // row 10, a blank window row
  e.h.video().page(0)[(2 * 80 + 0) * 2] = '#';    // row 3, the row below the cursor
  e.h.video().page(0)[(23 * 80 + 1) * 2] = '#';   // row 24, the status line's frame
  e.type("X");
  EXPECT_EQ(e.bytes(2), line("XONE", "<"));
  EXPECT_EQ(e.h.ch(10, 5), '#');
  EXPECT_EQ(e.h.ch(3, 1), '#');
  EXPECT_EQ(e.h.ch(24, 2), '#');
  EXPECT_EQ(e.cells(24, 41, 6), "C:   2");
  e.ext(scan::kPgUp);  // nothing to page: nothing drawn either
  EXPECT_EQ(e.h.ch(10, 5), '#');
}

TEST(EditorScreen, EscInBlockModeLeavesBlockModeOnlyASecondEscTheEditor) {
  Editor e("ABC\r\n");
  e.ext(scan::kF8);
  EXPECT_EQ(e.row(25), "═ CTRL B: SET/CLR START ═ CTRL E: SET/CLR END ══ CTRL D: DELETE ═ CTRL O: COPY ═");
  EXPECT_EQ(e.h.attr(25, 15), 0x7F);  // both markers CLR
  EXPECT_EQ(e.h.attr(25, 11), 0x70);
  EXPECT_EQ(e.h.attr(25, 39), 0x7F);
  e.ext(scan::kRight);
  e.ctrl('B');
  EXPECT_EQ(e.bytes(2), line("A►BC", "<"));
  EXPECT_EQ(e.h.attr(2, 2), 0x60 | 0x08);  // a marker: the paint's colours swapped
  EXPECT_EQ(e.h.attr(25, 11), 0x7F);
  EXPECT_EQ(e.h.attr(25, 15), 0x70);
  // The marker takes a column on the row but no byte of the size, which stays at "ABC" and CR LF.
  EXPECT_EQ(e.t().size, 5);
  e.key(kEsc);
  EXPECT_FALSE(e.h.finished());
  EXPECT_EQ(e.h.tones_at(kRefusalHz), 1);
  // Leaving block mode takes the marker out of the row as well, so the text closes up again.
  EXPECT_EQ(e.bytes(2), line("ABC", "<"));
  EXPECT_EQ(e.row(25), "═  F1:HELP  ══  F3:READIN FILE  ══  F4:SAVE  ══  F8:BLOCK  ══  <ESC>:EXIT EDIT ═");
  e.key(kEsc);
  EXPECT_TRUE(e.h.finished());
  EXPECT_EQ(e.pix(), "ABC\r\n");
}

TEST(EditorScreen, BlockKeysOutsideBlockModeAreRefused) {
  Editor e("ABC\r\n");
  e.ctrl('B');
  e.ctrl('E');
  e.ext(scan::kAltR);
  // F8 turns block mode on, where F3 is refused. With Ctrl-B, Ctrl-E and Alt-R outside block mode
  // that makes four refusal tones.
  e.ext(scan::kF8);
  e.ext(scan::kF3);
  EXPECT_EQ(e.h.tones_at(kRefusalHz), 4);
  e.ext(scan::kF8);
  e.ctrl('D');
  e.ctrl('O');
  EXPECT_EQ(e.h.tones_at(kErrorHz), 2);
  EXPECT_EQ(e.t().size, 5);
}

TEST(EditorScreen, CtrlDWithOneMarkerShowsTheNotSetBox) {
  Editor e("ABC\r\n");
  e.ext(scan::kF8);
  e.ctrl('B');
  e.ext(scan::kDown);
  e.ctrl('D');
  EXPECT_EQ(e.cells(9, 9, 64), cp437(" ╔════════════════════════════════════════════════════════════╗ "));
  EXPECT_EQ(e.cells(11, 22, 37), cp437("ONE (OR BOTH) BLOCK MARKERS -NOT- SET"));
  EXPECT_EQ(e.cells(13, 24, 34), cp437("PRESS ANY KEY TO RETURN TO PROGRAM"));
  EXPECT_EQ(e.cells(15, 9, 64), cp437(" ╚════════════════════════════════════════════════════════════╝ "));
  EXPECT_EQ(e.cursor_row(), 26);
  EXPECT_EQ(e.h.tones_at(kRefusalHz), 1);
  // Text received meanwhile is stored (this wait runs the receive path).
  e.h.receive("QRZ\r\n");
  e.h.run_ticks(2);
  EXPECT_EQ(e.p.buf.recv.write_pos, 5);
  // The key that closes the box is used up by it: no Q enters the text and the size stays 5.
  e.type("Q");
  EXPECT_EQ(e.bytes(11), kBlank);
  EXPECT_EQ(e.t().size, 5);
}

TEST(EditorScreen, BlockDeleteCopyAndUndeleteRepeated) {
  Editor e("ONE TWO THREE\r\n");
  e.ext(scan::kF8);
  e.ext(scan::kRight, 4);
  e.ctrl('B');
  // Four Rights for three letters: the cursor stays on the new marker, so the first one only steps
  // over it.
  e.ext(scan::kRight, 4);
  e.ctrl('E');  // marks "TWO"
  e.ctrl('O');  // the cursor is just after the block: a copy follows it
  EXPECT_EQ(e.bytes(2), line("ONE ►TWO◄TWO THREE", "<"));
  e.ctrl('D');
  EXPECT_EQ(e.bytes(2), line("ONE TWO THREE", "<"));
  EXPECT_EQ(e.h.attr(25, 15), 0x7F);  // both CLR again
  EXPECT_EQ(e.h.attr(25, 39), 0x7F);
  e.ext(scan::kEnd);
  e.ext(scan::kAltR);
  e.ext(scan::kAltR);
  EXPECT_EQ(e.bytes(2), line("ONE TWO THREETWOTWO", "<"));
  // The copy added 3 bytes and the delete took them out again, back to 15. Each Alt-R then inserts
  // the saved "TWO" anew: 15 + 3 + 3 = 21.
  EXPECT_EQ(e.t().size, 21);
  // The cursor inside a block refuses the operations.
  e.ext(scan::kHome);
  e.ctrl('B');
  e.ext(scan::kRight, 2);
  e.ctrl('E');
  e.ext(scan::kLeft, 2);
  e.ctrl('D');
  EXPECT_EQ(e.cells(11, 24, 34), cp437("CURSOR LOCATED INSIDE MARKED BLOCK"));
  e.type("X");
  EXPECT_EQ(e.t().size, 21);
}

TEST(EditorScreen, ABlockOf10001AsksBeforeItGoesAndOneOf10000DoesNot) {
  for (int n : {10001, 10000}) {
    Editor e(std::string(n, 'x') + "\r\nEND\r\n");
    e.ext(scan::kF8);
    e.ctrl('B');
    e.ext(scan::kCtrlPgDn);  // the end of the text: the empty row after END
    // From the empty last row, two Ups pass END and reach the last row of the x line. The end
    // marker goes after its last x, so the block holds n characters and not the line end.
    e.ext(scan::kUp, 2);
    e.ext(scan::kEnd);
    e.ctrl('E');
    e.ctrl('D');
    bool asked = e.row(11).find("MARKED BLOCK TOO LARGE TO UNDELETE") != std::string::npos;
    EXPECT_EQ(asked, n == 10001);
    if (asked) {
      EXPECT_EQ(e.cells(11, 23, 36), cp437(" MARKED BLOCK TOO LARGE TO UNDELETE "));
      EXPECT_EQ(e.cells(13, 22, 38), cp437(" DO YOU WANT TO DELETE ANYWAY?  (Y/N) "));
      e.type("n");
      // "n" leaves both the text and the undo store alone. The size is n, 2 for the line end and 5
      // for "END" and its CR LF.
      EXPECT_EQ(e.t().size, n + 7);
      EXPECT_EQ(e.t().bak_len, 0);
      e.ctrl('D');
      e.type("Y");
    }
    EXPECT_EQ(e.t().size, 7);
    // The undo store takes no more than kEdUndoBlockMax bytes even when a larger block is deleted
    // after the question.
    EXPECT_EQ(e.t().bak_len, std::min(n, kEdUndoBlockMax));
    EXPECT_EQ(e.bytes(2), line("", "<"));
    EXPECT_EQ(e.bytes(3), line("END", "<"));
  }
}

TEST(EditorScreen, F1ShowsTheHelpBoxUntilAnyKey) {
  Editor e("TEXT\r\n");
  e.ext(scan::kF1);
  EXPECT_EQ(e.cells(3, 9, 64), cp437("╔══════════════════════════════════════════════════════════════╗"));
  EXPECT_EQ(e.cells(4, 9, 64), cp437("║        ════════  KEYS SUPPORTED BY SCRIVLET  ════════        ║"));
  EXPECT_EQ(e.cells(6, 12, 58), cp437("EDIT KEYS SUPPORTED: ARROW KEYS, BACKSPACE, DELETE, INSERT"));
  EXPECT_EQ(e.cells(20, 12, 58), cp437("<ESC> - EXITS: BUFFER EDIT MODE -OR- BLOCK MODE (BLOCKOFF)"));
  EXPECT_EQ(e.cells(22, 25, 34), cp437("PRESS ANY KEY TO RETURN TO PROGRAM"));
  EXPECT_EQ(e.cells(23, 9, 64), cp437("╚══════════════════════════════════════════════════════════════╝"));
  EXPECT_EQ(e.cursor_row(), 26);
  e.key(kEsc);  // any key, Esc too, only closes it
  EXPECT_FALSE(e.h.finished());
  EXPECT_EQ(e.bytes(2), line("TEXT", "<"));
  // This row lay under the box, so closing it must draw the window again.
  EXPECT_EQ(e.bytes(4), kBlank);
}

TEST(EditorScreen, ReceivedTextIsStoredUnseenWhileTheEditorWaits) {
  Editor e("TEXT\r\n");
  e.h.receive("CQ CQ DE K2XYZ\r\n");
  e.h.run_ticks(2);
  const RecvBuffer& r = e.p.buf.recv;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.data.get()), r.write_pos), "CQ CQ DE K2XYZ\r\n");
  // Row 2 holds the text, so the check starts at 3. Received characters must go to the receive
  // buffer without touching the window.
  for (int k = 3; k <= 23; ++k) EXPECT_EQ(e.bytes(k), kBlank) << "row " << k;
}

TEST(EditorScreen, PagingAndTheEndsOfTheText) {
  std::string text;
  for (int i = 0; i < 100; ++i) text += "LINE " + std::to_string(i) + "\r\n";
  Editor e(text);
  e.ext(scan::kPgDn);
  // A page is 20 lines although the window has 22, so two rows stay in view.
  EXPECT_EQ(e.bytes(2), line("LINE 20", "<"));
  EXPECT_EQ(e.t().line, 21);
  e.ext(scan::kCtrlEnd);
  EXPECT_EQ(e.cursor_row(), 23);
  EXPECT_EQ(e.t().line, 42);
  EXPECT_EQ(e.cursor_col(), 8);
  e.ext(scan::kCtrlPgDn);
  EXPECT_EQ(e.bytes(22), line("LINE 99", "<"));
  EXPECT_EQ(e.bytes(23), kBlank);
  EXPECT_EQ(e.cursor_row(), 23);
  // The text's last CR LF opens an empty row after the 100 lines, and the cursor lands there.
  EXPECT_EQ(e.t().line, 101);
  e.ext(scan::kPgUp);
  EXPECT_EQ(e.bytes(2), line("LINE 59", "<"));
  EXPECT_EQ(e.t().line, 81);
  e.ext(scan::kCtrlHome);
  EXPECT_EQ(e.cursor_row(), 2);
  EXPECT_EQ(e.t().line, 60);
  e.ext(scan::kCtrlPgUp);
  EXPECT_EQ(e.bytes(2), line("LINE 0", "<"));
  EXPECT_EQ(e.t().line, 1);
  e.key(kEsc);
  EXPECT_EQ(e.pix(), text);
}

}  // namespace
}  // namespace zt
