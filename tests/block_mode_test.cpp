// Block mode (F8): the menu, the receive view's pages and cursor, the
// temporary marks and the chosen block, the delete of a receive block, the
// transmit view and Shift-F8, and what becomes of marks when the receive
// buffer wraps or is cleared.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "frame/program.h"
#include "platform/cp437.h"
#include "platform/keyboard.h"
#include "tests/menu_test.h"
#include "tests/screen_rows.h"

namespace zt {
namespace {

constexpr uint16_t kEsc = 0x011B;
constexpr int kRefusalHz = 802, kErrorHz = 704;
const std::string kBlank(80, ' ');

// A text of letters whose every offset can be told from its neighbours.
std::string letters(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += static_cast<char>('A' + i % 23);
  return s;
}

class BlockMode : public MenuTest {
 protected:
  void open_view(char which) {
    ext(scan::kF8);
    letter(which);
  }
  // Moves the cursor from row 2, column 1 to (row, col) with the arrows.
  void go_to(int row, int col) {
    for (int r = 2; r < row; ++r) ext(scan::kDown);
    for (int c = 1; c < col; ++c) ext(scan::kRight);
  }
  int cursor_row() { return h.video().cursor_row() + 1; }
  int cursor_col() { return h.video().cursor_col() + 1; }
  uint8_t normal() const { return p.disp.receive.byte(); }
  uint8_t exchanged() const {
    const AttrSet& a = p.disp.receive;
    return AttrSet{a.bg, a.fg, a.bright, 0}.byte();
  }
  std::string selected() { return h.cells(9, 55, 8); }
  // A row's attributes, one byte a cell.
  std::string attrs(int row) {
    std::string out;
    for (int c = 1; c <= 80; ++c) out += static_cast<char>(h.attr(row, c));
    return out;
  }
  // A row whose cells from column `from` on are exchanged (81: none).
  std::string attrs_from(int from) {
    return std::string(from - 1, static_cast<char>(normal())) + std::string(81 - from, static_cast<char>(exchanged()));
  }
  std::string recv_text() const {
    return std::string(reinterpret_cast<const char*>(p.buf.recv.data.get()), p.buf.recv.write_pos);
  }
};

TEST_F(BlockMode, MenuAndHelpPage) {
  ext(scan::kF8);
  EXPECT_EQ(h.row(2), "                     ═══════   BUFFER BLOCK MODE   ═══════                      ");
  auto body = [](const std::string& text) { return (std::string(16, ' ') + text).append(64 - text.size(), ' '); };
  EXPECT_EQ(h.row(3), body("TYPE SENT BUFFER DISPLAY ------------------- T"));
  EXPECT_EQ(h.row(4), body("RECEIVE BUFFER DISPLAY --------------------- R"));
  EXPECT_EQ(h.row(5), body("SAVE RECEIVE BLOCK TO DISK ----------------- S"));
  EXPECT_EQ(h.row(6), body("DELETE 'MARKED' BLOCK FROM RECEIVE BUFFER -- D"));
  EXPECT_EQ(h.row(7), body("HELP/INFORMATION -------------------------- F1"));
  EXPECT_EQ(h.row(8), body("ABORT BLOCK MODE ------------------------- <ESC>"));
  EXPECT_EQ(h.row(9), std::string(20, ' ') + "BLOCK BUFFER CURRENTLY SELECTED:  NOTHING" + std::string(19, ' '));
  EXPECT_EQ(h.row(25), kBlank);
  EXPECT_EQ(p.term.kbd_state, kKbdFull);
  EXPECT_EQ(p.rx.top_row, 10);
  ext(scan::kF1);
  EXPECT_EQ(h.row(2), "               ═════  KEY INFORMATION FOR USING BLOCK MODE  ═════               ");
  EXPECT_EQ(h.row(3), "ARROW KEYS: MOVE CURSOR AROUND SCREEN  | CTRL Q/Z (RX BUFF): START/END SCRN PAGE");
  EXPECT_EQ(h.row(7), "   ABOVE KEYBOARD INPUT IS ACCEPTED WHILE VIEWING THE TYPE_SENT AND RECV BUFF   ");
  EXPECT_EQ(h.row(9), "════════════════════ PRESS ANY KEY TO RETURN TO BLOCK MENU ═════════════════════");
  letter('x');
  EXPECT_EQ(h.cells(3, 17, 16), "TYPE SENT BUFFER");
  // Without a block, S and D are refused.
  letter('S');
  letter('d');
  EXPECT_EQ(h.tones_at(kRefusalHz), 2);
  key(kEsc);
  EXPECT_EQ(p.term.kbd_state, kKbdReceive);
  EXPECT_EQ(p.rx.top_row, 2);
  EXPECT_EQ(h.row(25), "═ 1:INFO 2:RX 3:LOAD 4:SAVE 5:EDIT/VIEW 6:CLR 7:FILL 8:BLOK/EDIT 9:PRN 10:VPIX ═");
}

TEST_F(BlockMode, ReceiveViewShowsTheRingAsARawGrid) {
  store("AB\r\nCD" + letters(94));
  open_view('R');
  EXPECT_EQ(h.row(1), "╞╡ UP LFT:      0 │ RX BUFF BLOK MODE ^X/PAGEDN | ^W/PAGEUP │ RBUFFER:    100 ╞╡");
  EXPECT_EQ(h.row(16), "CURSOR-KEYS * BK.START=<CTRL>B ** BK.END=<CTRL>E ** SELECT BLOCK=F8 * EXIT <ESC>");
  EXPECT_EQ(h.row(17), "======= CURRENT PAGE:   0 ==== START BLOCK -> CLR ===== END BLOCK -> CLR =======");
  EXPECT_EQ(h.attr(1, 1), 0x20);
  EXPECT_EQ(h.attr(17, 1), 0x20);
  // CR and LF take a cell each, as a left and a down arrow.
  EXPECT_EQ(h.cells(2, 1, 6), std::string("AB\x1b\x19" "CD"));
  EXPECT_EQ(h.row(3), letters(94).substr(74) + std::string(60, ' '));
  EXPECT_EQ(h.row(4), kBlank);
  // The cursor stays on the text: Up and Left stop at the first cell,
  // Down pulls the column back to the last character, Right stops there.
  EXPECT_EQ(cursor_row(), 2);
  ext(scan::kUp);
  ext(scan::kLeft);
  EXPECT_EQ(h.tones_at(kRefusalHz), 2);
  go_to(2, 50);
  ext(scan::kDown);
  EXPECT_EQ(cursor_row(), 3);
  EXPECT_EQ(cursor_col(), 20);
  ext(scan::kRight);
  ext(scan::kDown);
  EXPECT_EQ(h.tones_at(kRefusalHz), 4);
  for (int i = 0; i < 20; ++i) ext(scan::kLeft);
  EXPECT_EQ(cursor_row(), 2);
  EXPECT_EQ(cursor_col(), 80);
  key(kEsc);
  // Back in the menu, the receive window below it drawn from the buffer.
  EXPECT_EQ(h.cells(4, 17, 16), "RECEIVE BUFFER D");
  EXPECT_EQ(h.row(15).substr(0, 17), letters(94).substr(77));
}

TEST_F(BlockMode, EndOn3000CharactersShowsPage2EndingAtRow11Column40) {
  std::string text = letters(3000);
  store(text);
  open_view('R');
  ext(scan::kEnd);
  EXPECT_EQ(h.cells(17, 23, 4), "  2 ");
  EXPECT_EQ(h.cells(1, 12, 6), "  2240");
  EXPECT_EQ(h.row(2), text.substr(2240, 80));
  EXPECT_EQ(h.row(11), text.substr(2960, 40) + std::string(40, ' '));
  EXPECT_EQ(h.row(12), kBlank);
  // The last cell is the end of the text for the cursor too.
  for (int i = 0; i < 14; ++i) ext(scan::kDown);
  EXPECT_EQ(cursor_row(), 11);
  EXPECT_EQ(cursor_col(), 1);
  for (int i = 0; i < 45; ++i) ext(scan::kRight);
  EXPECT_EQ(cursor_col(), 40);
  // Paging: PgDn on a page that is not full draws it again; PgUp, Home.
  int tones = h.tones_at(kRefusalHz);
  ctrl('X');
  EXPECT_EQ(h.cells(17, 23, 4), "  2 ");
  ext(scan::kPgUp);
  EXPECT_EQ(h.cells(17, 23, 4), "  1 ");
  EXPECT_EQ(h.row(2), text.substr(1120, 80));
  ctrl('Q');
  EXPECT_EQ(h.cells(17, 23, 4), "  0 ");
  EXPECT_EQ(h.tones_at(kRefusalHz), tones);
  ext(scan::kHome);
  ctrl('W');
  EXPECT_EQ(h.tones_at(kRefusalHz), tones + 2);
}

TEST_F(BlockMode, ABlockAcrossThreePagesAndTheRefusedMarks) {
  std::string text = letters(5000);
  store(text);
  open_view('R');
  ext(scan::kPgDn);  // page 1
  go_to(5, 10);      // offset 1120 + 249
  ctrl('B');
  EXPECT_EQ(h.cells(17, 46, 5), " SET ");
  EXPECT_EQ(h.attr(5, 10), exchanged());
  EXPECT_EQ(h.attr(5, 11), normal());
  // The end on the start's own cell, or before it, is refused.
  ctrl('E');
  ext(scan::kLeft);
  ctrl('E');
  EXPECT_EQ(h.tones_at(kRefusalHz), 2);
  EXPECT_EQ(h.cells(17, 69, 5), " CLR ");
  ext(scan::kPgDn);
  ext(scan::kPgDn);  // page 3
  go_to(3, 20);      // offset 3360 + 99
  ctrl('E');
  EXPECT_EQ(h.cells(17, 69, 5), " SET ");
  EXPECT_EQ(h.attr(2, 1), exchanged());
  EXPECT_EQ(h.attr(3, 20), exchanged());
  EXPECT_EQ(h.attr(3, 21), normal());
  // Page 2 lies wholly inside the range.
  ext(scan::kPgUp);
  for (int r = 2; r <= 15; ++r)
    for (int c = 1; c <= 80; ++c) ASSERT_EQ(h.attr(r, c), exchanged()) << r << "," << c;
  ext(scan::kF8);
  EXPECT_EQ(p.tx.block.buffer, 2);
  EXPECT_EQ(p.tx.block.start, 1369);
  EXPECT_EQ(p.tx.block.end, 3459);
  EXPECT_EQ(selected(), "RECEIVE ");
  // In a new view the block shows again; Esc drops it.
  letter('R');
  ext(scan::kPgDn);
  EXPECT_EQ(h.attr(5, 9), normal());
  EXPECT_EQ(h.attr(5, 10), exchanged());
  EXPECT_EQ(h.attr(15, 80), exchanged());
  EXPECT_EQ(h.row(17).substr(44, 24), "> SET ===== END BLOCK ->");
  key(kEsc);
  EXPECT_EQ(p.tx.block.buffer, 0);
  EXPECT_EQ(selected(), "NOTHING ");
}

TEST_F(BlockMode, AStartMarkAloneShowsTheOpenBlockFromItOnAnEndMarkAloneItsCell) {
  store(letters(3000));
  open_view('R');
  go_to(3, 5);  // offset 84
  ctrl('B');
  // Set, only its own cell changes.
  EXPECT_EQ(attrs(2), attrs_from(81));
  EXPECT_EQ(attrs(3), std::string(4, static_cast<char>(normal())) + static_cast<char>(exchanged()) +
                          std::string(75, static_cast<char>(normal())));
  // Drawn again, the page shows the block open from the start on, and so
  // does every page after it.
  ext(scan::kPgDn);
  for (int r = 2; r <= 15; ++r) EXPECT_EQ(attrs(r), attrs_from(1)) << r;
  ext(scan::kPgUp);
  EXPECT_EQ(attrs(2), attrs_from(81));
  EXPECT_EQ(attrs(3), attrs_from(5));
  EXPECT_EQ(attrs(15), attrs_from(1));
  // Taken away, nothing is marked.
  ctrl('B');
  for (int r = 2; r <= 15; ++r) EXPECT_EQ(attrs(r), attrs_from(81)) << r;
  // An end mark alone is its own cell, also on the page drawn again.
  go_to(2, 10);
  ctrl('E');
  std::string end_only = std::string(9, static_cast<char>(normal())) + static_cast<char>(exchanged()) +
                         std::string(70, static_cast<char>(normal()));
  EXPECT_EQ(attrs(2), end_only);
  ext(scan::kPgDn);
  ext(scan::kPgUp);
  EXPECT_EQ(attrs(2), end_only);
  for (int r = 3; r <= 15; ++r) EXPECT_EQ(attrs(r), attrs_from(81)) << r;
}

TEST_F(BlockMode, TakingAMarkAwayLeavesNoBlockAfterF8) {
  store(letters(200));
  open_view('R');
  ctrl('B');
  go_to(2, 5);
  ctrl('E');
  ext(scan::kF8);
  EXPECT_EQ(p.tx.block.buffer, 2);
  EXPECT_EQ(p.tx.block.end, 4);
  letter('R');
  ctrl('B');  // the start is set: it goes, and the block with it
  EXPECT_EQ(h.cells(17, 46, 5), " CLR ");
  EXPECT_EQ(h.attr(2, 1), normal());
  EXPECT_EQ(h.attr(2, 5), exchanged());
  ext(scan::kF8);
  EXPECT_EQ(p.tx.block.buffer, 0);
}

TEST_F(BlockMode, DeletingAHundredCharactersOf3000MovesTheRestUp) {
  std::string text = letters(3000);
  store(text);
  open_view('R');
  go_to(14, 41);  // offset 1000
  ctrl('B');
  ext(scan::kDown);
  for (int i = 0; i < 19; ++i) ext(scan::kRight);  // row 15, column 60: offset 1099
  ctrl('E');
  ext(scan::kF8);
  ASSERT_EQ(p.tx.block.start, 1000);
  ASSERT_EQ(p.tx.block.end, 1099);
  int high = h.tones_at(2507);
  letter('D');
  EXPECT_EQ(h.row(5), padded(std::string(16, ' ') + "ARE YOU SURE YOU WANT TO DELETE BLOCK? (Y/N) "));
  for (int r : {3, 4, 6, 7, 8}) EXPECT_EQ(h.row(r), kBlank) << r;
  EXPECT_EQ(h.tones_at(2507), high);  // the question sounds no tone
  letter('x');  // only Y or N answer
  EXPECT_EQ(p.buf.recv.received, 3000u);
  letter('y');
  EXPECT_EQ(p.buf.recv.received, 2900u);
  EXPECT_EQ(recv_text(), text.substr(0, 1000) + text.substr(1100));
  EXPECT_EQ(h.cells(16, 15, 6), "  2900");
  EXPECT_EQ(p.tx.block.buffer, 0);
  EXPECT_EQ(selected(), "NOTHING ");
  // Reception goes on at the new end.
  key(kEsc);
  h.receive("ZZ");
  h.run_ticks(2);
  EXPECT_EQ(recv_text(), text.substr(0, 1000) + text.substr(1100) + "ZZ");
}

TEST_F(BlockMode, ADeleteAnsweredNoOrOfATransmitBlockChangesNothing) {
  std::string text = letters(300);
  store(text);
  p.tx.block = BlockChoice{2, 10, 20};
  ext(scan::kF8);
  letter('D');
  letter('N');
  EXPECT_EQ(recv_text(), text);
  EXPECT_EQ(p.tx.block.buffer, 2);
  p.tx.block = BlockChoice{1, 10, 20};
  letter('D');
  EXPECT_EQ(h.tones_at(kRefusalHz), 1);
  EXPECT_EQ(recv_text(), text);
}

TEST_F(BlockMode, AReceiveBlockIsForgottenWhenTheWrapReachesIt) {
  std::string line = letters(60) + "\r\n";
  while (p.buf.recv.received < 60000) store(line);
  p.tx.block = BlockChoice{2, 59000, 59100};
  while (!p.buf.recv.wrapped) store(line);
  // Its text is still there after the wrap: the block stays, but the
  // receive view is refused and so is a delete.
  EXPECT_EQ(p.tx.block.buffer, 2);
  ext(scan::kF8);
  EXPECT_EQ(selected(), "RECEIVE ");
  letter('D');
  EXPECT_EQ(h.tones_at(kRefusalHz), 1);
  letter('R');
  // The two lines stand over the menu, whose other lines stay.
  auto body = [](const std::string& text) { return at(17, text); };
  EXPECT_EQ(h.row(3), body("TYPE SENT BUFFER DISPLAY ------------------- T"));
  EXPECT_EQ(h.row(4), at(16, " RECEIVE BUFFER ROLLOVER --- FUNCTION UNUSABLE "));
  EXPECT_EQ(h.row(5), at(16, "           PRESS ANY KEY TO CONTINUE           "));
  EXPECT_EQ(h.row(6), body("DELETE 'MARKED' BLOCK FROM RECEIVE BUFFER -- D"));
  EXPECT_EQ(h.row(8), body("ABORT BLOCK MODE ------------------------- <ESC>"));
  EXPECT_EQ(h.tones_at(kErrorHz), 1);
  key(kEsc);
  key(kEsc);
  // Once the write position comes to the block's first character, the
  // block is gone.
  while (p.buf.recv.write_pos < 59000) store_received(p, 'x');
  EXPECT_EQ(p.tx.block.buffer, 2);
  store_received(p, 'x');
  EXPECT_EQ(p.tx.block.buffer, 0);
  // The same in the XMIT_SENT_PTR ring.
  p.tx.block = BlockChoice{1, 10, 20};
  while (p.buf.sent.write_pos != 10) store_sent(p, 'y');
  EXPECT_EQ(p.tx.block.buffer, 1);
  store_sent(p, 'y');
  EXPECT_EQ(p.tx.block.buffer, 0);
}

TEST_F(BlockMode, AWrapDuringTheReceiveViewEndsItAtTheNextKey) {
  std::string line = letters(60) + "\r\n";
  while (p.buf.recv.received < 65300) store(line);
  open_view('R');
  ctrl('B');
  h.receive(std::string(300, 'Q'));
  h.run_ticks(4);
  EXPECT_TRUE(p.buf.recv.wrapped);
  EXPECT_EQ(h.row(16), "CURSOR-KEYS * BK.START=<CTRL>B ** BK.END=<CTRL>E ** SELECT BLOCK=F8 * EXIT <ESC>");
  ext(scan::kRight);
  EXPECT_EQ(p.tx.block.buffer, 0);
  EXPECT_EQ(h.row(2), "                     ═══════   BUFFER BLOCK MODE   ═══════                      ");
  EXPECT_EQ(h.cells(4, 16, 47), " RECEIVE BUFFER ROLLOVER --- FUNCTION UNUSABLE ");
  EXPECT_EQ(h.cells(5, 11, 57), " BUFFER NOW CONTAINS THE LAST 65,500 CHARACTERS RECEIVED ");
  EXPECT_EQ(h.tones_at(kErrorHz), 1);
  EXPECT_EQ(p.rx.top_row, 10);
  EXPECT_NE(h.row(17).substr(0, 7), "=======");  // row 17 given back
  key(kEsc);
  EXPECT_EQ(selected(), "NOTHING ");
}

TEST_F(BlockMode, ATransmitViewBlockGoesOutWithShiftF8) {
  p.link.code = LineCode::Baudot;
  auto drain = [this] { h.run_until_line_quiet(); };
  h.ctrl('t');
  h.type("RYRY DE ZT1ABC\r");
  h.ctrl('e');
  drain();
  ASSERT_EQ(p.term.kbd_state, kKbdReceive);
  ASSERT_EQ(std::string(reinterpret_cast<const char*>(p.buf.sent.data.get()), p.buf.sent.write_pos),
            "RYRY DE ZT1ABC\r\n");

  open_view('T');
  EXPECT_EQ(h.row(1), "╞╡ UP LFT:      0 ╞═════╡ TYPE_SENT BUFFER  BLOCK MODE ╞════╡ RBUFFER:      0 ╞╡");
  EXPECT_EQ(h.cells(2, 1, 17), std::string("RYRY DE ZT1ABC\x1b\x19 "));
  EXPECT_EQ(h.attr(2, 1), p.disp.highlight.byte());
  ext(scan::kPgDn);  // one page only
  ctrl('Z');
  EXPECT_EQ(h.tones_at(kRefusalHz), 2);
  go_to(2, 6);  // "DE ZT1"
  ctrl('B');
  for (int i = 0; i < 5; ++i) ext(scan::kRight);
  ctrl('E');
  const AttrSet& hl = p.disp.highlight;
  EXPECT_EQ(h.attr(2, 8), (AttrSet{hl.bg, hl.fg, hl.bright, 0}.byte()));
  ext(scan::kF8);
  EXPECT_EQ(selected(), "TRANSMIT");
  EXPECT_EQ(p.tx.block.start, 5);
  EXPECT_EQ(p.tx.block.end, 10);
  key(kEsc);

  h.ctrl('t');
  drain();
  size_t before = h.serial().sent().size();
  h.ext(scan::kShiftF1 + 7);
  drain();
  std::vector<uint8_t> codes;
  for (size_t i = before; i < h.serial().sent().size(); ++i) codes.push_back(h.serial().sent()[i].code);
  // D E blank Z T, figures, 1.
  EXPECT_EQ(codes, (std::vector<uint8_t>{0x09, 0x01, 0x04, 0x11, 0x10, 0x1B, 0x17}));
}

TEST_F(BlockMode, ThreeCharactersMarkedOnRow2AreSavedExactly) {
  store("CQ CQ DE ZT1ABC\r\n");
  open_view('R');
  ctrl('B');
  go_to(2, 3);
  ctrl('E');
  ext(scan::kF8);
  letter('S');
  EXPECT_EQ(h.row(17), "BUFFER TO DISK FILESPEC:" + std::string(56, ' '));
  h.type("BLOCK.TXT\r");
  h.run_ticks(8);
  EXPECT_EQ(h.file("BLOCK.TXT"), "CQ ");
  // Back in the menu with the block still chosen, row 17 as it was.
  EXPECT_EQ(selected(), "RECEIVE ");
  EXPECT_EQ(h.row(17), kBlank);
  EXPECT_EQ(p.files.save_field[0], 0);
}

TEST_F(BlockMode, ABlockAcrossTheEndOfTheSentRingIsSavedInRingOrder) {
  std::memcpy(p.buf.sent.data.get() + kXmitSentLast - 2, "ABC", 3);
  std::memcpy(p.buf.sent.data.get(), "DEF", 3);
  p.tx.block = BlockChoice{1, kXmitSentLast - 2, 2};
  ext(scan::kF8);
  letter('s');
  h.type("SENT.TXT\r");
  h.run_ticks(8);
  EXPECT_EQ(h.file("SENT.TXT"), "ABCDEF");
}

TEST_F(BlockMode, ASaveThatCannotGoAheadWritesNothingAndKeepsTheBlock) {
  store(letters(300));
  p.tx.block = BlockChoice{2, 10, 19};
  ext(scan::kF8);
  // Esc at the prompt.
  letter('S');
  key(kEsc);
  EXPECT_EQ(selected(), "RECEIVE ");
  EXPECT_EQ(h.row(17), kBlank);
  // The disk fills part-way: the notice, and the part written stays.
  h.dos().add_fault({.call = DosCall::kWrite, .err = ENOSPC, .partial = 4});
  letter('S');
  h.type("FULL.TXT\r");
  h.run_ticks(8);
  EXPECT_EQ(h.cells(17, 12, 56), " DISK FULL ERROR DETECTED --  PRESS ANY KEY TO CONTINUE ");
  key(kEsc);
  EXPECT_EQ(h.file("FULL.TXT"), letters(300).substr(10, 4));
  EXPECT_EQ(h.row(17), kBlank);
  EXPECT_EQ(selected(), "RECEIVE ");
  // With an auto-save file open, the notice instead of the prompt.
  p.files.autosave_open = true;
  letter('S');
  EXPECT_EQ(h.row(17), " ╠═════╣   ALREADY IN ═══ AUTO SAVE MODE ═══ PRESS ANY KEY TO CONTINUE  ╠═════╣ ");
  key(kEsc);
  p.files.autosave_open = false;
  EXPECT_EQ(recv_text(), letters(300));
}

TEST_F(BlockMode, ClearingTheReceiveBufferForgetsTheBlock) {
  store(letters(300));
  p.tx.block = BlockChoice{2, 10, 20};
  ext(scan::kF6);
  letter('R');
  EXPECT_EQ(p.buf.recv.received, 0u);
  EXPECT_EQ(p.tx.block.buffer, 0);
}

}  // namespace
}  // namespace zt
