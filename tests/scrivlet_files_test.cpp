// The editor from the terminal (Ctrl-F3): entry and return, the place
// asked for received text, the move to the file's directory, saves with
// their backup, read-in at the cursor, the block save, and what every
// failing disk call leaves: its notice and the text in memory whole.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "frame/program.h"
#include "platform/cp437.h"
#include "platform/keyboard.h"
#include "tests/harness.h"

namespace zt {
namespace {

constexpr uint16_t kEsc = 0x011B, kEnter = 0x1C0D, kCtrlF3 = 0x6000;
constexpr int kErrorHz = 704, kRefusalHz = 802;
const char* const kKeyLine = "═ 1:INFO 2:RX 3:LOAD 4:SAVE 5:EDIT/VIEW 6:CLR 7:FILL 8:BLOK/EDIT 9:PRN 10:VPIX ═";

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A running program with files laid in its start directory and a pix
// buffer as a load would leave it.
struct Station {
  explicit Station(std::function<void(const std::string&)> lay = nullptr)
      : h(HarnessOptions{.prepare = std::move(lay)}), p(h.program()) {
    p.link.code = LineCode::Ascii;
  }
  // The pix buffer holding `text` under `name`, loaded from `path`.
  void pix(const std::string& text, const char* name, const char* path = "") {
    std::memcpy(p.buf.pix.get(), text.data(), text.size());
    p.buf.pix_length = static_cast<uint16_t>(text.size());
    std::snprintf(p.pix.name, sizeof p.pix.name, "%s", name);
    std::snprintf(p.pix_file.path, sizeof p.pix_file.path, "%s", path);
  }
  void key(uint16_t word) {
    h.press(word);
    h.run_ticks(12);
  }
  void ext(uint8_t scan) { key(static_cast<uint16_t>(scan << 8)); }
  void ctrl(char c) { key(static_cast<uint16_t>((scan_code_of(c) << 8) | (c & 0x1F))); }
  // Types the text as written (the program runs with Caps Lock on).
  void type(const std::string& s) {
    for (char c : s) {
      h.type(std::string(1, c));
      h.run_ticks(12);
    }
  }
  std::string cells(int r, int c, int n) const { return h.cells(r, c, n); }
  bool in_editor() const { return p.in.in_editor; }
  std::string pix_text() const { return std::string(reinterpret_cast<const char*>(p.buf.pix.get()), p.buf.pix_length); }
  Harness h;
  Program& p;
};

TEST(EditorFiles, CatSavedTwiceKeepsTheFirstSavedVersionAsCatBak) {
  Station s([](const std::string& dir) {
    write_file(dir + "/CAT.TXT", "ORIGINAL\r\n");
    write_file(dir + "/CAT.BAK", "OLDER BACKUP\r\n");
  });
  s.pix("ORIGINAL\r\n", "cat.txt", "CAT.TXT");
  s.key(kCtrlF3);
  ASSERT_TRUE(s.in_editor());
  EXPECT_EQ(s.h.row(1), "╞═════════════════╡ SCRIVLET ╞════════════╡ FILE: CAT.TXT ╞════════════════════╡");
  s.type("1");
  s.ext(scan::kF4);
  EXPECT_EQ(s.h.file("CAT.TXT"), "1ORIGINAL\r\n");
  EXPECT_EQ(s.h.file("CAT.BAK"), "ORIGINAL\r\n");
  s.type("2");
  s.ext(scan::kF4);
  EXPECT_EQ(s.h.file("CAT.TXT"), "12ORIGINAL\r\n");
  EXPECT_EQ(s.h.file("CAT.BAK"), "1ORIGINAL\r\n");
  EXPECT_EQ(s.h.row(2).substr(0, 11), "12ORIGINAL ");
  s.key(kEsc);
  EXPECT_FALSE(s.in_editor());
  EXPECT_EQ(s.pix_text(), "12ORIGINAL\r\n");
  EXPECT_EQ(s.h.row(25), kKeyLine);
}

// The listing's F3 and a Ctrl-F file name in type mode load a file as the
// load menu does: the editor then saves the text to the file it came from,
// never to one of the same name loaded before from elsewhere.
TEST(EditorFiles, AFileLoadedFromTheListingOrByATypedNameIsSavedWhereItWasRead) {
  Station s([](const std::string& dir) {
    std::filesystem::create_directory(dir + "/SUB");
    write_file(dir + "/SUB/CAT.TXT", "IN SUB\r\n");
    write_file(dir + "/CAT.TXT", "AT ROOT\r\n");
  });
  // Ctrl-F3, a character typed at the start, F4 and Esc.
  auto edit_and_save = [&s](const char* typed) {
    s.key(kCtrlF3);
    EXPECT_TRUE(s.in_editor());
    s.type(typed);
    s.ext(scan::kF4);
    s.key(kEsc);
  };
  s.pix("IN SUB\r\n", "CAT.TXT", "SUB\\CAT.TXT");  // as the load menu left it
  s.ext(scan::kF5);
  s.type("D");
  s.type("\\");
  s.key(kEnter);
  ASSERT_EQ(s.h.row(2).substr(0, 7), "DIR: \\ ");
  s.ext(scan::kF3);
  s.type("CAT.TXT");
  s.key(kEnter);
  EXPECT_EQ(s.pix_text(), "AT ROOT\r\n");
  EXPECT_STREQ(s.p.pix_file.path, "CAT.TXT");
  EXPECT_STREQ(s.p.pix_file.dir, "");
  s.key(kEsc);
  s.key(kEsc);
  edit_and_save("X");
  EXPECT_EQ(s.h.file("CAT.TXT"), "XAT ROOT\r\n");
  EXPECT_EQ(s.h.file("CAT.BAK"), "AT ROOT\r\n");
  EXPECT_EQ(s.h.file("SUB/CAT.TXT"), "IN SUB\r\n");
  EXPECT_FALSE(s.h.file_exists("SUB/CAT.BAK"));

  // Type mode sends SUB\CAT.TXT named between Ctrl-F marks; the editor
  // opened from type mode saves to it.
  s.ctrl('T');
  s.h.run_until_line_quiet(9, 600);
  s.ctrl('F');
  s.type("SUB\\CAT.TXT");
  s.ctrl('F');
  s.h.run_until_line_quiet(9, 600);
  EXPECT_EQ(s.pix_text(), "IN SUB\r\n");
  EXPECT_STREQ(s.p.pix_file.path, "SUB\\CAT.TXT");
  EXPECT_STREQ(s.p.pix_file.dir, "SUB");
  edit_and_save("Y");
  EXPECT_EQ(s.h.file("SUB/CAT.TXT"), "YIN SUB\r\n");
  EXPECT_EQ(s.h.file("SUB/CAT.BAK"), "IN SUB\r\n");
  EXPECT_EQ(s.h.file("CAT.TXT"), "XAT ROOT\r\n");
}

TEST(EditorFiles, ANameWithoutAFullStopGetsDotBakForItsBackup) {
  Station s([](const std::string& dir) { write_file(dir + "/NOTES", "N\r\n"); });
  s.pix("N\r\n", "NOTES", "NOTES");
  s.key(kCtrlF3);
  s.ext(scan::kF4);
  EXPECT_EQ(s.h.file("NOTES.BAK"), "N\r\n");
  EXPECT_EQ(s.h.file("NOTES"), "N\r\n");
}

TEST(EditorFiles, ASpecWithoutADriveIsRelativeToTheCurrentDirectory) {
  Station s([](const std::string& dir) {
    std::filesystem::create_directory(dir + "/PIX");
    write_file(dir + "/PIX/CAT.TXT", "IN PIX\r\n");
  });
  s.pix("IN PIX\r\n", "CAT.TXT", "PIX\\CAT.TXT");
  s.key(kCtrlF3);
  ASSERT_TRUE(s.in_editor());
  EXPECT_EQ(s.p.pf.dos.current_directory(), "\\PIX");
  s.type("X");
  s.ext(scan::kF4);
  EXPECT_EQ(s.h.file("PIX/CAT.TXT"), "XIN PIX\r\n");
  EXPECT_EQ(s.h.file("PIX/CAT.BAK"), "IN PIX\r\n");
  s.key(kEsc);
  EXPECT_EQ(s.p.pf.dos.current_directory(), "\\");
}

TEST(EditorFiles, ReceivedTextAsksForAFileFirstAndItsFirstSaveMakesNoBackup) {
  Station s([](const std::string& dir) { write_file(dir + "/OLD.TXT", "OLD\r\n"); });
  s.pix("CQ CQ\r\n", "RX-BUFFER");
  s.key(kCtrlF3);
  EXPECT_FALSE(s.in_editor());
  EXPECT_EQ(s.h.row(2), "                   ═════ TRANSMIT (PIX) BUFFER EDIT MODE ═════                  ");
  EXPECT_EQ(s.h.row(3), " THE FOLLOWING FILESPEC (DRIVE:\\PATH\\FILENAME)  WILL BE USED TO SAVE PIX BUFFER ");
  EXPECT_EQ(s.cells(5, 2, 25), "INPUT COMPLETE FILESPEC: ");
  EXPECT_EQ(s.h.row(9), "════════════════════════ PRESS <ESC> TO RETURN TO RECEIVE ══════════════════════");
  s.key(kEsc);  // cancelled: back to the terminal, nothing edited
  EXPECT_EQ(s.h.row(25), kKeyLine);
  EXPECT_EQ(s.p.term.kbd_state, kKbdReceive);

  s.key(kCtrlF3);
  s.type("NEW.TXT");
  s.key(kEnter);
  ASSERT_TRUE(s.in_editor());
  EXPECT_EQ(s.cells(1, 51, 7), "NEW.TXT");
  EXPECT_FALSE(s.h.file_exists("NEW.TXT"));  // nothing written before F4
  s.ext(scan::kF4);
  EXPECT_EQ(s.h.file("NEW.TXT"), "CQ CQ\r\n");
  EXPECT_FALSE(s.h.file_exists("NEW.BAK"));
  s.type("Z");
  s.ext(scan::kF4);  // from now on a backup first
  EXPECT_EQ(s.h.file("NEW.BAK"), "CQ CQ\r\n");
  EXPECT_EQ(s.h.file("NEW.TXT"), "ZCQ CQ\r\n");
  s.key(kEsc);
  EXPECT_STREQ(s.p.pix.name, "NEW.TXT");

  // An existing file is overwritten only after Y.
  s.pix("RX\r\n", "RX-BLOCK.BUF");
  s.key(kCtrlF3);
  s.type("OLD.TXT");
  s.key(kEnter);
  EXPECT_EQ(s.cells(6, 15, 50), " FILE ALREADY EXISTS  ---  OVERWRITE FILE?  (Y/N) ");
  s.type("n");
  EXPECT_FALSE(s.in_editor());
  EXPECT_EQ(s.h.file("OLD.TXT"), "OLD\r\n");
}

TEST(EditorFiles, ALongFileNameChosenForReceivedTextIsSavedUnderThatName) {
  Station s;
  s.pix("CQ CQ\r\n", "RX-BUFFER");
  s.key(kCtrlF3);
  s.type("LONGFILENAME.TXT");
  s.key(kEnter);
  ASSERT_TRUE(s.in_editor());
  EXPECT_STREQ(s.p.pix.name, "LONGFILENAME");  // as much as the pix name holds
  s.ext(scan::kF4);
  s.type("Z");
  s.ext(scan::kF4);
  s.key(kEsc);
  EXPECT_EQ(s.h.file("LONGFILENAME.TXT"), "ZCQ CQ\r\n");
  EXPECT_EQ(s.h.file("LONGFILENAME.BAK"), "CQ CQ\r\n");
  EXPECT_FALSE(s.h.file_exists("LONGFILENAME"));
}

TEST(EditorFiles, APlaceWithoutAFileNameCancelsTheLocationDialog) {
  Station s([](const std::string& dir) { std::filesystem::create_directory(dir + "/SUB"); });
  s.pix("CQ CQ\r\n", "RX-BUFFER");
  for (const char* spec : {"SUB\\", "C:"}) {
    s.key(kCtrlF3);
    s.type(spec);
    s.key(kEnter);
    EXPECT_FALSE(s.in_editor()) << spec;
    EXPECT_EQ(s.h.row(25), kKeyLine);
    EXPECT_STREQ(s.p.pix.name, "RX-BUFFER");  // the text keeps its name
    EXPECT_EQ(s.p.pf.dos.current_directory(), "\\");
  }
}

TEST(EditorFiles, TheLocationDialogRefusesWildcardsAndAsksAgainForAMissingPath) {
  Station s;
  s.pix("RX\r\n", "RX-BUFFER");
  s.key(kCtrlF3);
  s.type("*.TXT");
  s.key(kEnter);
  EXPECT_EQ(s.cells(6, 9, 62), " WILDCARDS ARE NOT ALLOWED HERE --- PRESS ANY KEY TO CONTINUE ");
  s.type("X");
  EXPECT_EQ(s.h.row(25), kKeyLine);

  s.key(kCtrlF3);
  s.type("NOWHERE\\A.TXT");
  s.key(kEnter);
  EXPECT_EQ(s.cells(6, 10, 60), " DRIVE LETTER OR PATH DOES NOT EXIST -:- INPUT NEW FILESPEC ");
  EXPECT_EQ(s.cells(5, 27, 13), "NOWHERE\\A.TXT");  // asked again with the field kept
  for (int i = 0; i < 13; ++i) s.key(0x0E08);
  s.type("A.TXT");
  s.key(kEnter);
  EXPECT_TRUE(s.in_editor());
  s.key(kEsc);
}

TEST(EditorFiles, AnEmptyPixBufferIsRefusedWithANotice) {
  Station s;
  s.key(kCtrlF3);
  EXPECT_EQ(s.h.row(2), "                   ═════ TRANSMIT (PIX) BUFFER EDIT MODE ═════                  ");
  EXPECT_EQ(s.cells(4, 16, 47), " TRANSMIT BUFFER EMPTY ----- FUNCTION UNUSABLE ");
  EXPECT_EQ(s.h.tones_at(kErrorHz), 1);
  s.type("X");
  EXPECT_EQ(s.h.row(25), kKeyLine);
  EXPECT_EQ(s.p.rx.top_row, 2);
}

TEST(EditorFiles, AFailedDirectoryChangeEndsEditingBeforeItBegins) {
  Station s;
  s.pix("T\r\n", "CAT.TXT", "C:\\NOWHERE\\CAT.TXT");
  s.key(kCtrlF3);
  EXPECT_EQ(s.cells(5, 7, 66), "ERROR ENCOUNTERED ATTEMPTING TO CHANGE DEFAULT DRIVE AND DIRECTORY");
  EXPECT_EQ(s.cells(6, 10, 30), "drive: C: -:- path: C:\\NOWHERE");
  EXPECT_EQ(s.cells(7, 22, 36), "PRESS -ANY- KEY TO RETURN TO PROGRAM");
  s.type("X");
  EXPECT_FALSE(s.in_editor());
  EXPECT_EQ(s.h.row(25), kKeyLine);
  EXPECT_EQ(s.pix_text(), "T\r\n");
}

TEST(EditorFiles, ASaveStoppedByAFullDiskLeavesTheOldFileAndTheTextInMemory) {
  Station s([](const std::string& dir) { write_file(dir + "/CAT.TXT", "OLD VERSION\r\n"); });
  s.pix("OLD VERSION\r\n", "CAT.TXT", "CAT.TXT");
  s.key(kCtrlF3);
  s.type("NEW ");
  s.h.dos().add_fault({.call = DosCall::kWrite, .err = ENOSPC, .partial = 3});
  s.ext(scan::kF4);
  EXPECT_EQ(s.cells(11, 15, 52), "ERROR SAVING NEW FILE -OR- PROSSIBLE DISK FULL ERROR");
  EXPECT_EQ(s.cells(13, 13, 56), "YOU MUST ENTER NEW FILESPEC -- PRESS ANY KEY TO CONTINUE");
  s.type("X");
  // The old file has its name back; the new place is asked for.
  EXPECT_EQ(s.h.file("CAT.TXT"), "OLD VERSION\r\n");
  EXPECT_FALSE(s.h.file_exists("CAT.BAK"));
  EXPECT_EQ(s.h.row(2), "               ═════ SAVE XMIT (PIX) BUFFER TO NEW LOCATION ═════               ");
  EXPECT_EQ(s.cells(5, 27, 10), "C:\\CAT.TXT");
  s.key(kEsc);
  EXPECT_TRUE(s.in_editor());
  EXPECT_EQ(s.h.row(2).substr(0, 16), "NEW OLD VERSION ");
  EXPECT_EQ(s.p.ed.text.size, 17);
}

TEST(EditorFiles, AFailedCreateNamesItsNoticeAndTheBackupGetsItsNameBack) {
  Station s([](const std::string& dir) { write_file(dir + "/CAT.TXT", "OLD\r\n"); });
  s.pix("OLD\r\n", "CAT.TXT", "CAT.TXT");
  s.key(kCtrlF3);
  s.h.dos().add_fault({.call = DosCall::kCreate, .err = EROFS});
  s.ext(scan::kF4);
  EXPECT_EQ(s.cells(6, 13, 56), " ERROR #1: ACCESSING DISK --- PRESS ANY KEY TO CONTINUE ");
  s.type("X");
  s.type("X");  // the save error's box
  EXPECT_EQ(s.h.file("CAT.TXT"), "OLD\r\n");
  EXPECT_FALSE(s.h.file_exists("CAT.BAK"));
  s.key(0x0E08);  // the location dialogue: CAT2.TXT in place of the preset
  for (int i = 0; i < 10; ++i) s.key(0x0E08);
  s.type("CAT2.TXT");
  s.key(kEnter);
  EXPECT_EQ(s.h.file("CAT2.TXT"), "OLD\r\n");
  EXPECT_EQ(s.cells(1, 51, 8), "CAT2.TXT");
}

TEST(EditorFiles, AFailedBackupDeleteAsksAndNAbandonsTheSave) {
  Station s([](const std::string& dir) {
    write_file(dir + "/CAT.TXT", "OLD\r\n");
    write_file(dir + "/CAT.BAK", "BAK\r\n");
  });
  s.pix("OLD\r\n", "CAT.TXT", "CAT.TXT");
  s.key(kCtrlF3);
  s.type("N");
  s.h.dos().add_fault({.call = DosCall::kRemove, .err = EIO});
  s.ext(scan::kF4);
  EXPECT_EQ(s.cells(6, 2, 78), "ERROR ENCOUNTERED WHILE TRYING TO CREATE BACKUP COPY -:- PROCEED ANYWAY? (Y/N)");
  s.h.receive("QSL\r\n");  // this wait stores what arrives
  s.h.run_ticks(2);
  EXPECT_EQ(s.p.buf.recv.write_pos, 5);
  s.type("n");
  EXPECT_EQ(s.cells(11, 20, 41), "ERROR DETECTED DURING RE-NAME BACKUP FILE");
  EXPECT_EQ(s.cells(13, 20, 41), "PRESS ANY KEY - TO RETURN TO EDIT PROGRAM");
  s.type("X");
  EXPECT_EQ(s.h.file("CAT.TXT"), "OLD\r\n");
  EXPECT_EQ(s.h.file("CAT.BAK"), "BAK\r\n");
  EXPECT_EQ(s.h.row(2).substr(0, 5), "NOLD ");
  // Y goes on: the old backup stays, the file is written.
  s.h.dos().add_fault({.call = DosCall::kRemove, .err = EIO});
  s.ext(scan::kF4);
  s.type("y");
  s.type("y");  // and again for the rename onto the old backup's name
  EXPECT_EQ(s.h.file("CAT.TXT"), "NOLD\r\n");
}

TEST(EditorFiles, ReadInOfFreeMinus10IsAcceptedAndOneByteMoreRefused) {
  std::string text(65000, 'x');
  Station s([](const std::string& dir) {
    write_file(dir + "/FITS.TXT", std::string(490, 'a'));
    write_file(dir + "/BIG.TXT", std::string(491, 'b'));
    write_file(dir + "/EOF.TXT", std::string("AB\x1A" "CD"));
  });
  s.pix(text, "X.TXT", "X.TXT");
  s.key(kCtrlF3);
  s.ext(scan::kF3);
  EXPECT_EQ(s.h.row(2), "════════════════════════ READ-IN DISKFILE AT CURSOR MODE ═══════════════════════");
  s.type("BIG.TXT");
  s.key(kEnter);
  EXPECT_EQ(s.cells(11, 17, 47), " FILE SELECTED IS LARGER THAN FREE BUFFER SPACE");
  EXPECT_EQ(s.h.tones_at(kRefusalHz), 1);
  s.type("X");
  EXPECT_EQ(s.p.ed.text.size, 65000);
  s.ext(scan::kF3);
  s.type("FITS.TXT");
  s.key(kEnter);
  EXPECT_EQ(s.p.ed.text.size, 65490);
  EXPECT_EQ(s.h.row(2).substr(0, 3), "aaa");  // the cursor stays before it
  // What follows a 0x1A is not read in; a missing file asks again.
  s.key(kEsc);
  s.pix("12\r\n", "Y.TXT", "Y.TXT");
  s.key(kCtrlF3);
  s.ext(scan::kRight);
  s.ext(scan::kF3);
  s.type("NONE.TXT");
  s.key(kEnter);
  EXPECT_EQ(s.cells(6, 8, 64), " FILE DOES NOT EXIST AT THIS PATH -:- PRESS ANY KEY TO CONTINUE ");
  s.type("X");
  for (int i = 0; i < 8; ++i) s.key(0x0E08);
  s.type("EOF.TXT");
  s.key(kEnter);
  s.key(kEsc);
  EXPECT_EQ(s.pix_text(), "1AB2\r\n");
}

TEST(EditorFiles, AReadInThatCannotOpenItsFileSaysSoAndInsertsNothing) {
  Station s([](const std::string& dir) { write_file(dir + "/IN.TXT", "DATA"); });
  s.pix("T\r\n", "T.TXT", "T.TXT");
  s.key(kCtrlF3);
  s.ext(scan::kF3);
  s.type("IN.TXT");
  s.h.dos().add_fault({.call = DosCall::kOpen, .err = EIO});
  s.key(kEnter);
  EXPECT_EQ(s.h.row(6), "       ERROR ENCOUNTERED DURING DISK ACCESS --- PRESS ANY KEY TO CONTINUE       ");
  s.type("X");
  EXPECT_EQ(s.p.ed.text.size, 3);
  EXPECT_EQ(s.h.row(2).substr(0, 2), "T ");
}

TEST(EditorFiles, TheReadInAndBlockSaveDialoguesTakeTheCursorRowsPaintOff) {
  std::string text;
  for (int i = 0; i < 20; ++i) text += "LINE " + std::to_string(i) + "\r\n";
  for (bool block : {false, true}) {
    Station s;
    s.pix(text, "T.TXT", "T.TXT");
    s.key(kCtrlF3);
    if (block) {
      s.ext(scan::kF8);
      s.ctrl('B');
      s.ext(scan::kDown);
      s.ctrl('E');
    }
    while (s.p.ed.text.cursor < 10) s.ext(scan::kDown);
    ASSERT_EQ(s.h.attr(12, 1), 0x0E);
    s.ext(block ? scan::kF4 : scan::kF3);
    ASSERT_EQ(s.cells(5, 2, 25), "INPUT COMPLETE FILESPEC: ");
    EXPECT_EQ(s.h.attr(12, 1), 0x07) << (block ? "block save" : "read-in");
    EXPECT_EQ(s.h.attr(12, 80), 0x07);
    s.key(kEsc);
    EXPECT_EQ(s.h.attr(12, 1), 0x0E);  // the window back, painted again
    EXPECT_EQ(s.h.row(12).substr(0, 8), "LINE 10 ");
  }
}

// A file saved over keeps the host's name for it; a new name comes out
// upper-cased, as DOS makes names: in the pix save (whose path holds the
// name as DOS shows it, and whose backup moves the old file away first)
// and in the block save alike.
TEST(EditorFiles, SavesKeepTheHostNamesCaseAndUpperCaseANewName) {
  Station s([](const std::string& dir) {
    write_file(dir + "/cat.txt", "ORIGINAL\r\n");
    write_file(dir + "/Blk.Txt", "OLD");
  });
  auto names = [&s] {
    std::set<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(s.h.dir()))
      if (e.path().extension() != ".DAT") out.insert(e.path().filename().string());
    return out;
  };
  s.pix("ORIGINAL\r\n", "CAT.TXT", "CAT.TXT");  // as a load leaves it
  s.key(kCtrlF3);
  s.type("1");
  s.ext(scan::kF4);
  EXPECT_EQ(names(), (std::set<std::string>{"Blk.Txt", "CAT.BAK", "cat.txt"}));
  EXPECT_EQ(s.h.file("cat.txt"), "1ORIGINAL\r\n");
  EXPECT_EQ(s.h.file("CAT.BAK"), "ORIGINAL\r\n");

  s.ext(scan::kF8);
  s.ext(scan::kRight);
  s.ctrl('B');
  for (int i = 0; i < 2; ++i) s.ext(scan::kRight);
  s.ctrl('E');
  for (const char* typed : {"blk.txt", "blk2.txt"}) {
    s.ext(scan::kF4);
    s.type(typed);
    s.key(kEnter);
    if (std::string(typed) == "blk.txt") s.type("y");  // over the old file
  }
  EXPECT_EQ(names(), (std::set<std::string>{"BLK2.TXT", "Blk.Txt", "CAT.BAK", "cat.txt"}));
  const std::string block = s.h.file("BLK2.TXT");
  EXPECT_EQ(s.h.file("Blk.Txt"), block);  // the same block in both
  EXPECT_NE(block, "");
  EXPECT_NE(std::string("1ORIGINAL").find(block), std::string::npos);  // a part of the text
}

TEST(EditorFiles, F4InBlockModeSavesTheMarkedBlock) {
  Station s([](const std::string& dir) { write_file(dir + "/BLK.TXT", "OLD"); });
  s.pix("ONE TWO THREE\r\n", "T.TXT", "T.TXT");
  s.key(kCtrlF3);
  s.ext(scan::kF8);
  s.ext(scan::kRight);
  s.ext(scan::kRight);
  s.ext(scan::kRight);
  s.ext(scan::kRight);
  s.ctrl('B');
  for (int i = 0; i < 4; ++i) s.ext(scan::kRight);
  s.ctrl('E');
  s.ext(scan::kF4);
  EXPECT_EQ(s.h.row(2), "════════════════════════ SAVE CONTENTS OF CURRENT BLOCK ════════════════════════");
  s.type("BLK.TXT");
  s.key(kEnter);
  s.type("n");  // not over the old file: asked again
  EXPECT_EQ(s.h.file("BLK.TXT"), "OLD");
  s.key(kEnter);
  s.type("y");
  EXPECT_EQ(s.h.file("BLK.TXT"), "TWO");
  EXPECT_EQ(s.h.row(2).substr(0, 4), "ONE ");

  // A create, a write or the flush to the disk that fails says so on row
  // 6; the text stays whole.
  for (DosCall call : {DosCall::kCreate, DosCall::kWrite, DosCall::kCommit}) {
    s.ext(scan::kF4);
    s.type("NEW.TXT");
    s.h.dos().add_fault({.call = call, .err = ENOSPC});
    s.key(kEnter);
    EXPECT_EQ(s.h.row(6), "       ERROR ENCOUNTERED DURING DISK ACCESS --- PRESS ANY KEY TO CONTINUE       ");
    s.type("X");
    EXPECT_EQ(s.cells(2, 1, 15), "ONE \x10TWO\x11 THREE");
    EXPECT_EQ(s.p.ed.text.size, 15);
    s.h.dos().clear_faults();
    std::filesystem::remove(s.h.dir() + "/NEW.TXT");  // what a failed write left
  }
}

TEST(EditorFiles, TextReceivedWhileEditingIsInTheReceiveBufferInOrderAfterwards) {
  Station s;
  s.pix("T\r\n", "T.TXT", "T.TXT");
  s.key(kCtrlF3);
  s.ext(scan::kF1);  // the help box's wait leaves the ring alone
  s.h.receive("RYRYRY DE N0CALL\r\n");
  // Two keys at once: the first closes the help box, the second leaves
  // before the key loop has taken more than a character from the ring.
  s.p.pf.keyboard.press(kEsc);
  s.p.pf.keyboard.press(kEsc);
  s.h.run_ticks(20);
  EXPECT_FALSE(s.in_editor());
  const RecvBuffer& r = s.p.buf.recv;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.data.get()), r.write_pos), "RYRYRY DE N0CALL\r\n");
  EXPECT_EQ(s.h.row(12), std::string(80, ' '));  // the banner erased
  EXPECT_EQ(s.h.row(14).substr(0, 16), "RYRYRY DE N0CALL");
  EXPECT_EQ(s.h.row(25), kKeyLine);
}

TEST(EditorFiles, OpenedFromTypeModeTheEditorGoesBackToIt) {
  Station s;
  s.pix("T\r\n", "T.TXT", "T.TXT");
  s.ctrl('T');
  const std::string type_line = "╞╡ TYPE BUFF:      0 ╞═════╡  TRANSMIT  TYPE  MODE  ╞═════╡ ROW -  1 COL -  1 ╞╡";
  ASSERT_EQ(s.h.row(18), type_line);
  s.key(kCtrlF3);
  ASSERT_TRUE(s.in_editor());
  s.key(kEsc);
  EXPECT_EQ(s.p.term.kbd_state, kKbdType);
  EXPECT_EQ(s.h.row(18), type_line);
  EXPECT_EQ(s.p.term.tx_state, kTxType);
}

TEST(EditorFiles, CtrlF3IsRefusedWhileBreakModeHoldsTheTypeWindow) {
  Station s;
  s.pix("T\r\n", "T.TXT", "T.TXT");
  s.p.term.kbd_state = kKbdType;
  s.p.term.tx_state = kTxBreak;
  s.key(kCtrlF3);
  EXPECT_FALSE(s.in_editor());
  EXPECT_EQ(s.h.tones_at(kRefusalHz), 1);
}

}  // namespace
}  // namespace zt
