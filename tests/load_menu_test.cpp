// The load menu (F3) on the whole program: its pages, the load from disk
// with the filespec field, the existence test's notices, the pix name,
// path and directory it leaves, and the loads from the receive buffer and
// from the chosen block.
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <string>

#include "editor/load_menu.h"
#include "frame/program.h"
#include "platform/keyboard.h"
#include "tests/harness.h"
#include "tests/screen_rows.h"

namespace zt {
namespace {

constexpr uint16_t kEscKey = 0x011B;
const std::string kBlank(80, ' ');

class LoadMenu : public ::testing::Test {
 protected:
  LoadMenu() : p(h.program()) { p.link.code = LineCode::Ascii; }
  void key(uint16_t word) {
    h.press(word);
    h.run_ticks(8);
  }
  void ext(uint8_t scan) { key(static_cast<uint16_t>(scan << 8)); }
  void keys(const std::string& text) {
    for (char c : text) {
      h.type(std::string(1, c));
      h.run_ticks(8);
    }
  }
  void lay(const std::string& name, const std::string& text) {
    std::ofstream(h.dir() + "/" + name, std::ios::binary) << text;
  }
  std::string pix() const { return std::string(reinterpret_cast<const char*>(p.buf.pix.get()), p.buf.pix_length); }
  // Row 1's pix field with a name.
  std::string title_name() const { return h.cells(1, 29, 12); }
  void expect_loaded_notice() {
    EXPECT_EQ(h.row(4), at(16, "TRANSMIT (PIX) BUFFER LOADED WITH SELECTED DATA"));
    EXPECT_EQ(h.row(6), at(16, "           PRESS ANY KEY TO CONTINUE           "));
  }
  void expect_terminal_screen() {
    EXPECT_EQ(h.row(25), "═ 1:INFO 2:RX 3:LOAD 4:SAVE 5:EDIT/VIEW 6:CLR 7:FILL 8:BLOK/EDIT 9:PRN 10:VPIX ═");
    EXPECT_EQ(p.rx.top_row, 2);
    EXPECT_EQ(p.term.kbd_state, kKbdReceive);
  }

  Harness h;
  Program& p;
};

TEST_F(LoadMenu, MenuAndInformationPage) {
  ext(scan::kF3);
  EXPECT_EQ(h.row(2), "                   ════  LOAD PIX TRANSMIT BUFFER MODE  ════                    ");
  EXPECT_EQ(h.row(3), at(17, "LOAD X-BUFFER FROM DISK -------------------- D"));
  EXPECT_EQ(h.row(4), at(17, "LOAD X-BUFFER WITH RECEIVE BUFFER ---------  R"));
  EXPECT_EQ(h.row(5), at(17, "LOAD X-BUFFER WITH RECV 'SELECTED' BLOCK --- B"));
  EXPECT_EQ(h.row(6), at(17, "HELP/INFORMATION -------------------------- F1"));
  EXPECT_EQ(h.row(8), at(17, "ABORT BUFFER LOADING SUB ----------------- <ESC>"));
  EXPECT_EQ(h.row(9), "══════════════════════════════════ PRESS KEY ═══════════════════════════════════");
  EXPECT_EQ(h.row(25), kBlank);
  EXPECT_EQ(h.tones_at(2507), 1);
  EXPECT_EQ(p.rx.top_row, 10);
  ext(scan::kF1);
  EXPECT_EQ(h.row(2), "                    INFORMATION FOR LOADING PIX XMIT BUFFER                     ");
  EXPECT_EQ(h.row(4), "WHEN LOADING FROM DISK:  YOU CAN -ONLY- ENTER DISK FILENAMES THAT ALREADY EXIST ");
  keys("x");
  EXPECT_EQ(h.row(3), at(17, "LOAD X-BUFFER FROM DISK -------------------- D"));
  keys("q");  // ignored
  EXPECT_EQ(h.row(3), at(17, "LOAD X-BUFFER FROM DISK -------------------- D"));
  key(kEscKey);
  expect_terminal_screen();
}

// A name typed in lower case is shown as DOS reports it; the pix path and
// directory come from the filespec.
TEST_F(LoadMenu, FromDiskWithTheNameAsDosReportsIt) {
  lay("ship.pix", "~SHIP~\r\n");
  ext(scan::kF3);
  keys("D");
  EXPECT_EQ(h.row(2), "                   ═════ LOAD PIX XMIT BUFFER FROM DISK ═════                   ");
  EXPECT_EQ(h.row(3), padded("        YOUR INPUT MUST BE THE COMPLETE FILESPEC (DRIVE:\\PATH\\FILENAME)       "));
  EXPECT_EQ(h.row(5), at(2, "INPUT COMPLETE FILESPEC:"));
  EXPECT_EQ(h.row(7), at(7, "TO USE OTHER THAN DEFAULT PATH - JUST BACKSPACE AND ENTER NEW PATH"));
  keys("c:\\ship.pix\r");
  expect_loaded_notice();
  EXPECT_EQ(pix(), "~SHIP~\r\n");
  EXPECT_STREQ(p.pix.name, "SHIP.PIX");
  EXPECT_EQ(title_name(), "SHIP.PIX    ");
  EXPECT_STREQ(p.pix_file.path, "c:\\SHIP.PIX");
  EXPECT_STREQ(p.pix_file.dir, "c:");
  keys("x");
  expect_terminal_screen();
}

TEST_F(LoadMenu, FromDiskPresetAndRelativePatterns) {
  h.run_ticks(1);
  std::snprintf(p.cfg.text.pix_load_path, sizeof p.cfg.text.pix_load_path, "%s", "C:\\");
  lay("A.TXT", "HELLO");
  ext(scan::kF3);
  keys("D");
  EXPECT_EQ(h.row(5), at(2, "INPUT COMPLETE FILESPEC: C:\\"));
  keys("\b\b\ba.txt\r");  // no backslash or colon: the current directory
  expect_loaded_notice();
  EXPECT_EQ(pix(), "HELLO");
  EXPECT_STREQ(p.pix_file.path, "A.TXT");
  EXPECT_STREQ(p.pix_file.dir, "");
}

TEST_F(LoadMenu, FromDiskRefusalsLeaveThePixBufferAlone) {
  lay("OLD.PIX", "OLD");
  ext(scan::kF3);
  keys("DC:\\OLD.PIX\r");
  keys("x");
  ASSERT_STREQ(p.pix.name, "OLD.PIX");
  // Not there: the notice on row 6.
  ext(scan::kF3);
  keys("DC:\\NOSUCH.PIX\r");
  EXPECT_EQ(h.row(6), at(8, " FILE DOES NOT EXIST AT THIS PATH -:- PRESS ANY KEY TO CONTINUE "));
  EXPECT_EQ(h.attr(6, 8), 0x0F);
  keys("x");
  expect_terminal_screen();
  // Found, but the file cannot be opened: the pix-file load's own notice,
  // no loaded notice, and the old text keeps its name, path and directory.
  lay("NEW.PIX", "NEW");
  h.dos().add_fault({.call = DosCall::kOpen, .err = ENOENT});
  ext(scan::kF3);
  keys("DC:\\NEW.PIX\r");
  EXPECT_NE(h.row(17).find("FILE CAN NOT BE OPENED"), std::string::npos) << h.row(17);
  keys("x");
  expect_terminal_screen();
  EXPECT_STREQ(p.pix.name, "OLD.PIX");
  EXPECT_STREQ(p.pix_file.path, "C:\\OLD.PIX");
  // Esc in the field.
  ext(scan::kF3);
  keys("DC:\\OLD");
  key(kEscKey);
  expect_terminal_screen();
  EXPECT_STREQ(p.pix.name, "OLD.PIX");
  EXPECT_EQ(pix(), "OLD");
  EXPECT_STREQ(p.pix_file.path, "C:\\OLD.PIX");
}

// After a wrap the pix buffer gets exactly the 65,500 characters kept,
// oldest first, named RX-BUFFER; right after start it is refused.
TEST_F(LoadMenu, FromTheReceiveBuffer) {
  h.receive("X");
  h.run_ticks(1);
  ext(scan::kF3);
  keys("R");
  EXPECT_EQ(h.row(4), at(16, " RECEIVE BUFFER EMPTY ------ FUNCTION UNUSABLE "));
  EXPECT_EQ(h.row(6), at(16, "           PRESS ANY KEY TO CONTINUE           "));
  keys("x");
  expect_terminal_screen();
  EXPECT_EQ(p.pix.name[0], 0);

  std::string text;
  for (int i = 0; i < 70000; ++i) text.push_back(static_cast<char>('A' + i % 26));
  for (char c : text.substr(1)) store_received(p, static_cast<uint8_t>(c));
  ASSERT_TRUE(p.buf.recv.wrapped);
  ext(scan::kF3);
  keys("r");
  expect_loaded_notice();
  EXPECT_EQ(pix(), text.substr(70000 - 65500));
  EXPECT_EQ(title_name(), "RX-BUFFER   ");
  EXPECT_STREQ(p.pix_file.path, "");
  keys("x");
  expect_terminal_screen();
}

TEST_F(LoadMenu, FromTheChosenBlock) {
  h.receive("RYRY DE W1AW K\r\n");
  h.run_ticks(2);
  ext(scan::kF3);
  keys("B");
  EXPECT_EQ(h.row(4), at(16, " BLOCK HAS NOT BEEN MARKED - FUNCTION UNUSABLE "));
  keys("x");
  p.tx.block = BlockChoice{1, 0, 4};
  ext(scan::kF3);
  keys("B");
  EXPECT_EQ(h.row(4), at(16, " BLOCK PRINTING WORKS -ONLY- WITH RECEIVE BUFF "));
  keys("x");
  p.tx.block = BlockChoice{2, 8, 12};  // "W1AW" (the end position is not copied)
  ext(scan::kF3);
  keys("B");
  expect_loaded_notice();
  EXPECT_EQ(pix(), "W1AW");
  EXPECT_STREQ(p.pix.name, "RX-BLOCK.BUF");
}

}  // namespace
}  // namespace zt
