// The disk commands on a whole program: F4 saves the receive buffer,
// Ctrl-F9 and Alt-F9 run an auto-save file, Ctrl-F6 deletes, the load
// prompt and the pix-file load; with the notice each host error gives.
#include <gtest/gtest.h>

#include <csignal>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "files/file_prompt.h"
#include "platform/cp437.h"
#include "platform/keyboard.h"
#include "tests/harness.h"
#include "tests/operator_keys.h"

namespace zt {
namespace {

namespace fs = std::filesystem;

// A test types a command's keys as an operator would, reads the prompt or notice from row 17,
// counts the two tones, and then compares the host file with the receive or pix buffer. Planned
// faults on the harness's DOS layer stand in for host errors and are cleared before the next round
// or the final file check. PixFileLoad reuses the fixture but starts the load prompt directly on
// the program instead of through a key.
constexpr uint8_t kCtrlF6 = scan::kCtrlF1 + 5, kCtrlF9 = scan::kCtrlF1 + 8, kAltF9 = scan::kAltF1 + 8;
constexpr int kRefusalHz = 802, kErrorHz = 704;

const std::string kBlankRow(80, ' ');

// Row 17 with the alarm bar and a notice at a column.
std::string alarm_row(int col, const std::string& text) {
  // DB is the full block in CP437. Such rows are compared with h.cells, which gives CP437 bytes,
  // whereas h.row gives UTF-8.
  std::string row(80, '\xDB');
  // Columns count from 1. The notice replaces as many blocks as it is long, so the row stays at 80
  // cells: 50 characters at column 15 leave 14 blocks before and 16 after.
  return row.replace(col - 1, text.size(), text);
}

// The switch to ASCII is sent in the constructor's body, when the harness and program exist. Keep
// m_harness declared ahead of p, which refers into it.
class DiskFiles : public ::testing::Test, protected OperatorKeys {
 protected:
  // An ASCII station, so that received text is the bytes handed in.
  DiskFiles() : OperatorKeys{m_harness}, p(m_harness.program()) { ctrl('v'); }

  // The harness folder is the program's drive C: and its starting folder, so a bare name typed at
  // a prompt finds this file.
  void put_file(const std::string& name, const std::string& text) {
    std::ofstream(h.dir() + "/" + name, std::ios::binary) << text;
  }
  // The receive buffer's stored text in the order it was received.
  std::string received() const {
    const RecvBuffer& r = p.buf.recv;
    const char* d = reinterpret_cast<const char*>(r.data.get());
    // Before a wrap the text runs from 0 to the write position. After it, with the oldest position
    // at 0, the same holds; the two-part form below would then take the whole buffer and add the
    // text a second time.
    if (!r.wrapped || r.oldest_pos == 0) return std::string(d, r.write_pos);
    // From the oldest character to the end, then from the start to the write position. With oldest
    // 30000 and write 29999 that is 35501 + 29999 = 65500; the cell at the write position is left
    // out.
    return std::string(d + r.oldest_pos, kRecvLast + 1 - r.oldest_pos) + std::string(d, r.write_pos);
  }
  // F4 and a file name.
  void save_as(const std::string& name) {
    ext(scan::kF4);
    keys(name + "\r");
  }
  int tones(int hz) { return h.tones_at(hz); }

  Harness m_harness;
  Program& p;
};

TEST_F(DiskFiles, F4OnAnEmptyBufferMakesAnEmptyFileSilently) {
  ext(scan::kF4);
  EXPECT_EQ(h.row(17), "BUFFER TO DISK FILESPEC:" + std::string(56, ' '));
  keys("EMPTY.TXT\r");
  EXPECT_TRUE(h.file_exists("EMPTY.TXT"));
  EXPECT_EQ(h.file("EMPTY.TXT"), "");
  // Counts cannot be negative, so a sum of 0 means neither tone sounded.
  EXPECT_EQ(tones(kRefusalHz) + tones(kErrorHz), 0);
  EXPECT_EQ(h.row(17), kBlankRow);
  EXPECT_EQ(p.files.save_field[0], 0);
}

TEST_F(DiskFiles, F4WritesTheReceivedTextOldestFirst) {
  h.receive("CQ CQ DE N0CALL\r\nPSE K\r\n");
  std::string before = received();
  save_as("C:\\LOG.TXT");
  EXPECT_EQ(h.file("LOG.TXT"), before);
  EXPECT_EQ(received(), before);  // the buffer is not changed by a save

  // After the wrap, exactly 65,500 characters: at the first wrap, when the
  // oldest position is 0, and in between.
  struct Case {
    uint16_t oldest, write;
  } cases[] = {{1, 0}, {0, kRecvLast}, {30000, 29999}};
  for (const Case& c : cases) {
    // The state is set directly, which reaches the exact positions wanted without receiving a
    // bufferful of text.
    on_program(h, [&c](Program& q) {
      RecvBuffer& r = q.buf.recv;
      // The repeating alphabet makes a text that starts one character off, or is joined in the
      // wrong place, differ from the expected one.
      for (int i = 0; i <= kRecvLast; ++i) r.data[i] = static_cast<uint8_t>('A' + i % 26);
      r.wrapped = true;
      r.oldest_pos = c.oldest;
      r.write_pos = c.write;
    });
    std::string text = received();
    ASSERT_EQ(text.size(), 65500u);
    save_as("WRAP.TXT");
    // From the second round on WRAP.TXT exists and the program asks first.
    if (h.row(17).find("OVERWRITE") != std::string::npos) keys("Y");
    EXPECT_EQ(h.file("WRAP.TXT"), text) << c.oldest;
  }
}

TEST_F(DiskFiles, AnExistingFileIsOverwrittenOnlyAfterY) {
  // The length is given because the text holds a zero byte, at which a plain literal would end. An
  // N must leave all eight bytes in place.
  put_file("OLD.TXT", std::string("OLD\0TEXT", 8));
  h.receive("NEW TEXT\r\n");
  save_as("old.txt");
  EXPECT_EQ(h.cells(17, 1, 80),
            alarm_row(15, " FILE ALREADY EXISTS  ---  OVERWRITE FILE?  (Y/N) "));
  EXPECT_EQ(h.attr(17, 1), 0x84);   // blinking red blocks
  EXPECT_EQ(h.attr(17, 15), 0x4F);  // bright white on red
  EXPECT_EQ(tones(kErrorHz), 1);
  // x is no answer and the question stays; N then ends it.
  keys("xN");
  EXPECT_EQ(h.file("OLD.TXT"), std::string("OLD\0TEXT", 8));
  EXPECT_EQ(h.row(17), kBlankRow);
  save_as("OLD.TXT");
  keys("y");
  EXPECT_EQ(h.file("OLD.TXT"), received());
}

TEST_F(DiskFiles, ABareDriveOrEscCancelsWithoutTouchingTheDisk) {
  // Any DOS call now would raise a critical error and show a notice.
  h.dos().add_fault({.call = DosCall::kAny, .err = EIO, .times = -1});
  save_as("C:");
  EXPECT_EQ(h.row(17), kBlankRow);
  ext(scan::kF4);
  esc();
  EXPECT_EQ(h.row(17), kBlankRow);
  EXPECT_EQ(tones(kRefusalHz) + tones(kErrorHz), 0);
  EXPECT_EQ(p.link.critical_error, 0);
  h.dos().clear_faults();
}

TEST_F(DiskFiles, EachHostErrorOfASaveGivesItsNotice) {
  struct Case {
    const char* what;
    DosFault fault;
    int col;
    std::string notice;
    bool file_left;
  } cases[] = {
      {"write-protected at the create", {.call = DosCall::kCreate, .err = EROFS}, 9,
       " ERROR #2 TRYING TO ACCESS DISK --- PRESS ANY KEY TO CONTINUE ", false},
      {"create refused", {.call = DosCall::kCreate, .err = EACCES}, 12,
       " FILE CAN NOT BE OPENED  ---  PRESS ANY KEY TO CONTINUE ", false},
      {"write-protected at the write", {.call = DosCall::kWrite, .err = EROFS}, 8,
       " ERROR #3 DISK WRITE PROTECT (?) ---- PRESS ANY KEY TO CONTINUE ", true},
      {"disk fills part-way", {.call = DosCall::kWrite, .err = ENOSPC, .partial = 5}, 12,
       " DISK FULL ERROR DETECTED --  PRESS ANY KEY TO CONTINUE ", true},
      // The save is flushed to the disk before it is done: a medium that
      // fails the flush is said as one that fails the write.
      {"medium fails the flush", {.call = DosCall::kCommit, .err = EIO}, 8,
       " ERROR #3 DISK WRITE PROTECT (?) ---- PRESS ANY KEY TO CONTINUE ", true},
      {"search in trouble", {.call = DosCall::kFindFirst, .err = EIO, .completes = true}, 9,
       " ERROR #1 TRYING TO ACCESS DISK --- PRESS ANY KEY TO CONTINUE ", true},
  };
  h.receive("RYRYRYRYRY DE N0CALL\r\n");
  std::string text = received();
  put_file("KEEP.TXT", "KEPT");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int refusals = tones(kRefusalHz);
    h.dos().add_fault(c.fault);
    std::string name = c.fault.call == DosCall::kFindFirst ? "KEEP.TXT" : "S.TXT";
    save_as(name);
    EXPECT_EQ(h.cells(17, 1, 80), alarm_row(c.col, c.notice));
    EXPECT_EQ(tones(kRefusalHz), refusals + 1);
    keys(" ");
    EXPECT_EQ(h.row(17), kBlankRow);
    EXPECT_EQ(p.files.save_field[0], 0);
    EXPECT_EQ(p.link.critical_error, 0);
    EXPECT_EQ(h.file_exists(name), c.file_left);
    if (c.fault.err == ENOSPC) {
      EXPECT_EQ(h.file(name), text.substr(0, 5));
    }
    EXPECT_EQ(received(), text);
    h.dos().clear_faults();
    if (name == "S.TXT") fs::remove(h.dir() + "/S.TXT");
  }
  EXPECT_EQ(h.file("KEEP.TXT"), "KEPT");
}

TEST_F(DiskFiles, CtrlF9ThenEscLeavesNoAutoSave) {
  ext(kCtrlF9);
  EXPECT_EQ(h.row(17), "AUTO_SAVE DISK FILESPEC:" + std::string(56, ' '));
  esc();
  EXPECT_FALSE(p.files.autosave_open);
  EXPECT_EQ(p.disp.fkey_background, 7);
  // The high half of the attribute is the background: 7 gives 70, and 3, used while an auto-save
  // runs, gives 30.
  EXPECT_EQ(h.attr(25, 1), 0x70);
  EXPECT_EQ(h.row(17), kBlankRow);
}

TEST_F(DiskFiles, AnAutoSaveFileTakesWholeBlocksUntilAltF9) {
  put_file("AUTO.TXT", "OLD CONTENT");
  ext(kCtrlF9);
  keys("auto.txt\r");
  keys("Y");  // overwrite: the auto-save file always starts empty
  ASSERT_TRUE(p.files.autosave_open);
  EXPECT_EQ(h.attr(25, 1), 0x30);  // the function-key line on background 3
  EXPECT_STREQ(p.files.save_field, "auto.txt");
  EXPECT_EQ(h.file("AUTO.TXT"), "");

  std::string line = "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG 0123456789\r\n";
  // Twenty lines of 56 characters make 1120. Blocks are 512, so two of them, 1024 characters, are
  // on disk and 96 wait in memory.
  for (int i = 0; i < 20; ++i) h.receive(line);
  std::string text = received();
  ASSERT_GT(text.size(), 1024u);
  EXPECT_EQ(h.file("AUTO.TXT"), text.substr(0, 1024));

  // While it runs, F4, Ctrl-F9 and F10 only show the notice.
  const std::string notice = " ╠═════╣   ALREADY IN ═══ AUTO SAVE MODE ═══ PRESS ANY KEY TO CONTINUE  ╠═════╣ ";
  // The notice sounds the error tone, not the refusal tone, and the auto-save goes on behind it.
  for (uint8_t key : {scan::kF4, kCtrlF9, scan::kF10}) {
    int errors = tones(kErrorHz);
    ext(key);
    EXPECT_EQ(h.row(17), notice);
    EXPECT_EQ(tones(kErrorHz), errors + 1);
    keys(" ");
    EXPECT_EQ(h.row(17), kBlankRow);
  }
  EXPECT_TRUE(p.files.autosave_open);

  ext(kAltF9);
  EXPECT_FALSE(p.files.autosave_open);
  // Closing writes the 96 characters that had not filled a block.
  EXPECT_EQ(h.file("AUTO.TXT"), text);
  EXPECT_EQ(h.attr(25, 1), 0x70);
}

// A terminating signal (asked for as the Linux backend does on SIGTERM or
// SIGHUP) ends the program through the exit procedure at the next wait of
// whatever loop runs, here the help pages': the auto-save file gets the
// characters of its part-filled block.
TEST_F(DiskFiles, ASignalEndsTheProgramWithTheAutoSaveWhole) {
  ext(kCtrlF9);
  keys("SIG.TXT\r");
  ASSERT_TRUE(p.files.autosave_open);
  for (int i = 0; i < 12; ++i) h.receive("CQ CQ CQ DE N0CALL N0CALL N0CALL PSE K\r\n");
  std::string text = received();
  ASSERT_GT(text.size() % 512, 0u);
  ASSERT_EQ(h.file("SIG.TXT"), text.substr(0, text.size() / 512 * 512));
  ext(scan::kF1);
  h.machine().request_quit(SIGTERM);
  h.run_ticks(2);
  EXPECT_TRUE(h.exited());
  EXPECT_EQ(h.exit_code(), 128 + SIGTERM);
  EXPECT_EQ(h.file("SIG.TXT"), text);
}

TEST_F(DiskFiles, AMediumGoneDuringAnAutoSaveStopsItCleanly) {
  ext(kCtrlF9);
  keys("AUTO.TXT\r");
  ASSERT_TRUE(p.files.autosave_open);
  std::string line(60, 'R');
  line += "\r\n";
  for (int i = 0; i < 10; ++i) h.receive(line);  // 620 characters: one block written
  // 108 characters are waiting at this point. The next block is full 404 characters later, in the
  // seventh of the ten lines below, and its write then fails.
  h.dos().add_fault({.call = DosCall::kAny, .err = EIO, .times = -1});
  for (int i = 0; i < 10; ++i) h.receive(line);
  EXPECT_FALSE(p.files.autosave_open);
  EXPECT_EQ(h.attr(25, 1), 0x70);
  EXPECT_EQ(p.link.critical_error, 0);
  EXPECT_EQ(received().size(), 1240u);  // reception went on
  h.dos().clear_faults();
  // The block written before the fault stays; the rest is in the receive buffer alone.
  EXPECT_EQ(h.file("AUTO.TXT"), received().substr(0, 512));
}

// A failed duplicate undoes the whole start: the handle is back at -1, the name field is empty and
// the function-key line keeps its normal colour.
TEST_F(DiskFiles, AnAutoSaveIsNotOpenedWhenItsHandleCannotBeDuplicated) {
  h.dos().add_fault({.call = DosCall::kDuplicate, .err = EMFILE});
  ext(kCtrlF9);
  keys("AUTO.TXT\r");
  EXPECT_FALSE(p.files.autosave_open);
  EXPECT_EQ(p.files.save_handle, -1);
  EXPECT_EQ(p.files.save_field[0], 0);
  EXPECT_EQ(h.attr(25, 1), 0x70);
}

TEST_F(DiskFiles, CtrlF6DeletesOnlyAfterY) {
  put_file("GONE.TXT", "X");
  ext(kCtrlF6);
  EXPECT_EQ(h.row(17), "INPT FILESPEC TO DELETE:" + std::string(56, ' '));
  keys("gone.txt\r");
  const std::string question = "                ARE YOU SURE YOU WANT TO DELETE THIS FILE? (Y/N)                ";
  EXPECT_EQ(h.row(17), question);
  // Keys other than Y and N leave the question standing.
  keys("q");
  EXPECT_EQ(h.row(17), question);
  keys("n");
  EXPECT_TRUE(h.file_exists("GONE.TXT"));
  EXPECT_EQ(h.row(17), kBlankRow);
  ext(kCtrlF6);
  keys("GONE.TXT\rY");
  EXPECT_FALSE(h.file_exists("GONE.TXT"));
  EXPECT_FALSE(p.files.delete_mode);
  // The delete prompt takes its name into the load field, which must be empty again for the next
  // load or delete.
  EXPECT_EQ(p.files.load_field[0], 0);

  // A file that is not there, and a search in trouble.
  ext(kCtrlF6);
  keys("GONE.TXT\r");
  EXPECT_EQ(h.cells(17, 1, 80), alarm_row(8, " FILE NOT FOUND IN SPECIFIED PATH --- PRESS ANY KEY TO CONTINUE "));
  keys(" ");
  // The fault makes the search fail with a critical error, which must not be reported as a file
  // not found.
  h.dos().add_fault({.call = DosCall::kFindFirst, .err = EIO});
  ext(kCtrlF6);
  keys("GONE.TXT\r");
  EXPECT_EQ(h.cells(17, 1, 80), alarm_row(9, " ERROR #1 TRYING TO ACCESS DISK --- PRESS ANY KEY TO CONTINUE "));
  EXPECT_NE(h.ui().output.find("\x1bq"), std::string::npos);
  keys(" ");
  EXPECT_EQ(h.row(17), kBlankRow);
}

class PixFileLoad : public DiskFiles {
 protected:
  // The load prompt, then the pix-file load when it found the file.
  void load(const std::string& spec) {
    // The prompt is started first and takes the keys sent after it. Its result 0 means a file was
    // found; otherwise the load is skipped.
    on_program(h, [](Program& q) {
      if (load_delete_prompt(q) == 0) pix_file_load(q);
    });
    keys(spec + "\r");
  }
  // The length is needed because pix text may hold zero bytes and has no end mark to rely on.
  std::string pix() const { return std::string(reinterpret_cast<char*>(p.buf.pix.get()), p.buf.pix_length); }
};

TEST_F(PixFileLoad, TheFirstMatchIsReadAndNamedOnTheTitle) {
  fs::create_directories(h.dir() + "/ART");
  put_file("ART/CAT.PIX", "CAT");
  put_file("ART/BIG.PIX", std::string(70000, '#'));
  // Of the two files in ART, C*.* matches CAT.PIX alone.
  load("ART\\C*.*");
  EXPECT_EQ(pix(), "CAT");
  EXPECT_STREQ(p.pix.name, "CAT.PIX");
  EXPECT_EQ(h.cells(1, 18, 20), " PIX BUFF: CAT.PIX  ");
  EXPECT_EQ(p.files.load_field[0], 0);
  EXPECT_EQ(h.row(17), kBlankRow);
  load("ART\\BIG.PIX");
  // The file has 70000 characters; the load stops at 65500, and the rest is left out without a
  // notice being expected.
  EXPECT_EQ(p.buf.pix_length, 65500);
}

TEST_F(PixFileLoad, EachHostErrorOfTheLoadGivesItsNoticeAndKeepsThePix) {
  put_file("CAT.PIX", "CAT");
  // A pix is loaded first so that the failing loads have something to preserve.
  load("CAT.PIX");
  ASSERT_EQ(pix(), "CAT");
  // An open that fails critically gives #2, and one that fails plainly gives "can not be opened".
  // If the error was raised but the open succeeded, or the read fails, the notice is #3.
  struct Case {
    const char* what;
    DosFault fault;
    int col;
    std::string notice;
  } cases[] = {
      {"medium gone at the open", {.call = DosCall::kOpen, .err = EIO}, 9,
       " ERROR #2 TRYING TO ACCESS DISK --- PRESS ANY KEY TO CONTINUE "},
      {"vanished after the search", {.call = DosCall::kOpen, .err = ENOENT}, 12,
       " FILE CAN NOT BE OPENED  ---  PRESS ANY KEY TO CONTINUE "},
      {"trouble at the open", {.call = DosCall::kOpen, .err = EIO, .completes = true}, 9,
       " ERROR #3 TRYING TO ACCESS DISK --- PRESS ANY KEY TO CONTINUE "},
      {"read fails", {.call = DosCall::kRead, .err = EIO, .partial = 1}, 9,
       " ERROR #3 TRYING TO ACCESS DISK --- PRESS ANY KEY TO CONTINUE "},
  };
  put_file("DOG.PIX", "DOG");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    h.dos().add_fault(c.fault);
    load("DOG.PIX");
    EXPECT_EQ(h.cells(17, 1, 80), alarm_row(c.col, c.notice));
    keys(" ");
    EXPECT_EQ(h.row(17), kBlankRow);
    // In the read case one character of DOG.PIX had already arrived, yet the old text, length and
    // name must be unchanged.
    EXPECT_EQ(pix(), "CAT");
    EXPECT_STREQ(p.pix.name, "CAT.PIX");
    EXPECT_EQ(p.files.load_field[0], 0);
    h.dos().clear_faults();
  }
}

}  // namespace
}  // namespace zt
