// RTYCONFG.DAT and MSG-PORT.DAT at start-up: created with their defaults,
// read back, and damaged files that must not crash the program.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "config/settings.h"
#include "frame/buffers.h"
#include "tests/harness.h"
#include "tests/temp_dir.h"

namespace zt {
namespace {

// The stream is a temporary, destroyed at the end of the statement, so the bytes are flushed and
// the file closed before a test goes on to start the program on it. Binary mode keeps the bytes
// exactly as given.
void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Reads a little-endian word. Each byte goes through uint8_t first, since a plain char of 0x80 or
// more could be negative and would spoil the OR. There is no bounds check, so callers assert the
// file's size beforehand.
uint16_t word_at(const std::string& s, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) | (static_cast<uint8_t>(s[at + 1]) << 8));
}

TEST(SettingsFile, CreatedWithTheDefaultsInAnEmptyDirectory) {
  Harness h;
  std::string f = h.file("RTYCONFG.DAT");
  ASSERT_EQ(f.size(), 781u);
  EXPECT_EQ(word_at(f, 0), 1);    // printer LPT1
  EXPECT_EQ(word_at(f, 2), 75);   // speed
  EXPECT_EQ(word_at(f, 4), 1);    // Baudot
  EXPECT_EQ(f[6], 'E');           // zone letter: one byte
  EXPECT_EQ(word_at(f, 7), 0);    // standard time
  EXPECT_EQ(word_at(f, 9), 2);    // COM2
  EXPECT_EQ(word_at(f, 11), 2);   // line feed
  EXPECT_EQ(word_at(f, 13), 2);   // echo
  EXPECT_EQ(word_at(f, 15), 1);   // border
  EXPECT_EQ(word_at(f, 17), 1);   // Shift key line
  // The ten fields above take 19 bytes, nine words and the one-byte zone letter, which is why the
  // words after it sit at odd offsets. The text fields fill the rest, all NUL by default.
  EXPECT_EQ(f.substr(19), std::string(781 - 19, '\0'));
  const Program& p = h.program();
  EXPECT_EQ(p.cfg.working.speed, 75);
  EXPECT_EQ(p.link.divisor, 1536);
  EXPECT_STREQ(p.link.mode_name, "BAUDOT");
  EXPECT_EQ(p.link.port, 2);
}

TEST(SettingsFile, ReadBackFieldByFieldAndSpeed135Kept) {
  Settings s;
  s.stored.speed = 135;
  s.stored.code = 0;
  s.stored.zone = 'P';
  s.stored.serial_port = 1;
  std::strcpy(s.text.pix_load_path, "C:\\PIX\\");
  std::strcpy(s.text.logoff, "73 AND GOOD DX");
  s.text.reserved[3] = 0;
  auto image = settings_image(s);
  Harness h(HarnessOptions{.prepare = [&](const std::string& dir) {
    write_file(dir + "/RTYCONFG.DAT", std::string(image.begin(), image.end()));
  }});
  const Program& p = h.program();
  EXPECT_EQ(p.cfg.working.speed, 135);
  // The divisor is 115200 / speed with the fraction dropped: 115200 / 135 = 853.3 gives 853.
  EXPECT_EQ(p.link.divisor, 853);
  EXPECT_EQ(p.link.code, LineCode::Ascii);
  EXPECT_STREQ(p.link.mode_name, "ASCII8");
  EXPECT_EQ(p.cfg.working.zone, 'P');
  EXPECT_EQ(p.link.port, 1);
  EXPECT_STREQ(p.cfg.text.pix_load_path, "C:\\PIX\\");
  EXPECT_STREQ(p.cfg.text.logoff, "73 AND GOOD DX");
  // The program never writes the file at start when it could open it.
  EXPECT_EQ(h.file("RTYCONFG.DAT"), std::string(image.begin(), image.end()));
}

TEST(SettingsFile, DamagedFilesNeverCrashTheProgram) {
  std::string garbage;
  // As 37 is odd, the pattern runs through all 256 byte values. Read as MSG-PORT.DAT, port 1 at
  // offset 1026 starts with bytes 85 and 122, a length of 31317, far above the 1024 that a port
  // can hold.
  for (int i = 0; i < 5000; ++i) garbage.push_back(static_cast<char>((i * 37 + 11) & 0xFF));
  // The explicit length 4 is needed because the literal holds NULs and would otherwise end after
  // its first byte. The last two cases are exactly one settings record and a file longer than
  // that.
  const std::string cases[] = {"", std::string("\x01\x00\x2d\x00", 4), garbage.substr(0, 781), garbage};
  for (const std::string& bytes : cases) {
    Harness h(HarnessOptions{.prepare = [&](const std::string& dir) {
      write_file(dir + "/RTYCONFG.DAT", bytes);
      write_file(dir + "/MSG-PORT.DAT", bytes);
    }});
    EXPECT_FALSE(h.exited());
    const Program& p = h.program();
    for (int i = 0; i < kPortCount; ++i) EXPECT_LE(p.buf.ports[i].raw_length(), 1024);
    // A length below the field's width shows that a NUL lies inside the field, even when garbage
    // filled it to the end.
    EXPECT_LT(std::strlen(p.cfg.text.server_pix_path), 66u);
    EXPECT_LT(std::strlen(p.cfg.text.welcome), 73u);
  }
  // A four-byte file: the first two fields as read, the rest defaults.
  Harness h(HarnessOptions{.prepare = [&](const std::string& dir) { write_file(dir + "/RTYCONFG.DAT", cases[1]); }});
  EXPECT_EQ(h.program().cfg.working.printer_port, 1);
  EXPECT_EQ(h.program().cfg.working.speed, 45);
  EXPECT_EQ(h.program().cfg.working.serial_port, 2);
}

TEST(SettingsFile, UnwritableStartDirectoryRunsOnTheDefaults) {
  Harness h(HarnessOptions{.read_only_dir = true});
  EXPECT_FALSE(h.file_exists("RTYCONFG.DAT"));
  EXPECT_EQ(h.program().cfg.working.speed, 75);
  save_settings(h.program());  // fails silently
  EXPECT_FALSE(h.file_exists("RTYCONFG.DAT"));
}

TEST(SettingsFile, SaveWritesTheWholeRecordWhichTheNextStartReads) {
  Harness h;
  Program& p = h.program();
  // Changes go to the stored settings, which are what is saved. The working copy takes them up
  // only at the next start, as the second harness shows.
  p.cfg.stored.speed = 110;
  p.cfg.stored.daylight = 1;
  std::strcpy(p.cfg.text.server_log_path, "D:\\LOGS\\");
  std::strcpy(p.cfg.text.callup_code, "QRV");
  std::strcpy(p.cfg.text.logoff, "73");
  save_settings(p);
  std::string f = h.file("RTYCONFG.DAT");
  ASSERT_EQ(f.size(), 781u);
  EXPECT_EQ(word_at(f, 2), 110);
  EXPECT_EQ(word_at(f, 7), 1);
  // Paths lie in 66-byte slots after the 19 bytes of numbers, so the seventh starts at 415. Eight
  // characters and 58 NULs fill it.
  EXPECT_EQ(f.substr(19 + 6 * 66, 66), std::string("D:\\LOGS\\") + std::string(58, '\0'));
  EXPECT_EQ(f.substr(613, 14), std::string("QRV") + std::string(11, '\0'));
  EXPECT_EQ(f.substr(700, 73), std::string("73") + std::string(71, '\0'));
  EXPECT_EQ(f.substr(773), std::string(8, '\0'));
  EXPECT_EQ(p.cfg.working.speed, 75);  // the running program keeps its speed

  Harness next(HarnessOptions{.prepare = [&](const std::string& dir) { write_file(dir + "/RTYCONFG.DAT", f); }});
  EXPECT_EQ(next.program().cfg.working.speed, 110);
  EXPECT_EQ(next.program().link.divisor, 1047);
  EXPECT_STREQ(next.program().cfg.text.callup_code, "QRV");
  EXPECT_STREQ(next.program().cfg.text.server_log_path, "D:\\LOGS\\");
}

// A save takes the place of the old record in one step, after the new
// one is on the disk: when the flush or the rename fails (as a kill or a
// power cut before it would leave things) the old record stands whole and
// no RTYCONFG.$$$ is left; when it succeeds no RTYCONFG.$$$ is left either.
TEST(SettingsFile, ASaveLeavesTheOldRecordOrTheNewOneWhole) {
  Harness h;
  Program& p = h.program();
  const std::string old = h.file("RTYCONFG.DAT");
  p.cfg.stored.speed = 110;
  for (DosCall cut : {DosCall::kCommit, DosCall::kRename, DosCall::kWrite}) {
    h.dos().add_fault({.call = cut, .err = EIO});
    save_settings(p);
    h.dos().clear_faults();
    p.link.critical_error = 0;
    EXPECT_EQ(h.file("RTYCONFG.DAT"), old) << static_cast<int>(cut);
    EXPECT_FALSE(h.file_exists("RTYCONFG.$$$")) << static_cast<int>(cut);
  }
  save_settings(p);
  EXPECT_EQ(word_at(h.file("RTYCONFG.DAT"), 2), 110);
  EXPECT_FALSE(h.file_exists("RTYCONFG.$$$"));
}

// Left by a save cut short between the delete and the rename (as earlier
// versions saved): a whole RTYCONFG.$$$ and no RTYCONFG.DAT. The next start
// takes it instead of the defaults (whose save would overwrite it); a part
// of one is no record.
TEST(SettingsFile, AWholeRecordLeftByAnInterruptedSaveIsTaken) {
  Settings s;
  s.stored.speed = 110;
  std::strcpy(s.text.callup_code, "QRV");
  std::strcpy(s.text.server_pix_path, "C:\\PIX\\");
  auto image = settings_image(s);
  const std::string record(image.begin(), image.end());
  Harness h(HarnessOptions{.prepare = [&](const std::string& dir) { write_file(dir + "/RTYCONFG.$$$", record); }});
  EXPECT_EQ(h.program().cfg.working.speed, 110);
  EXPECT_STREQ(h.program().cfg.text.callup_code, "QRV");
  EXPECT_STREQ(h.program().cfg.text.server_pix_path, "C:\\PIX\\");
  EXPECT_EQ(h.file("RTYCONFG.DAT"), record);
  EXPECT_FALSE(h.file_exists("RTYCONFG.$$$"));

  Harness part(HarnessOptions{.prepare = [&](const std::string& dir) {
    write_file(dir + "/RTYCONFG.$$$", record.substr(0, 400));
  }});
  EXPECT_EQ(part.program().cfg.working.speed, 75);  // the defaults
  EXPECT_STREQ(part.program().cfg.text.callup_code, "");
  EXPECT_EQ(word_at(part.file("RTYCONFG.DAT"), 2), 75);
}

// RTYCONFG.DAT as a symbolic link to a file kept elsewhere (with its own
// permissions): the save replaces the file it names and keeps the link.
TEST(SettingsFile, ALinkedRecordKeepsItsLinkAndPermissions) {
  TempDir keep{"/tmp/zt-keep-XXXXXX"};
  const std::string target = keep.path + "/station.dat";
  Harness h(HarnessOptions{.prepare = [&](const std::string& dir) {
    Settings s;
    auto image = settings_image(s);
    write_file(target, std::string(image.begin(), image.end()));
    chmod(target.c_str(), 0600);
    ASSERT_EQ(symlink(target.c_str(), (dir + "/RTYCONFG.DAT").c_str()), 0);
  }});
  Program& p = h.program();
  p.cfg.stored.speed = 45;
  save_settings(p);
  struct stat st;
  ASSERT_EQ(lstat((h.dir() + "/RTYCONFG.DAT").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(word_at(file_text(target), 2), 45);
  EXPECT_FALSE(std::filesystem::exists(keep.path + "/RTYCONFG.$$$"));
  EXPECT_FALSE(h.file_exists("RTYCONFG.$$$"));
}

TEST(MessagePortFile, CreatedWithTenEmptyPortsWhilePort0HoldsTheTestLine) {
  Harness h;
  std::string f = h.file("MSG-PORT.DAT");
  ASSERT_EQ(f.size(), 10260u);
  for (int i = 0; i < 10; ++i) {
    // A port record is 1026 bytes: a length word, then 1024 bytes of text padded with spaces.
    EXPECT_EQ(word_at(f, i * 1026), 0);
    EXPECT_EQ(f.substr(i * 1026 + 2, 1024), std::string(1024, ' '));
  }
  const PortRecord& port0 = h.program().buf.ports[0];
  std::string ry;
  for (int i = 0; i < 20; ++i) ry += "RY";
  ry += "\r\n";
  EXPECT_EQ(port0.length(), 42);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(port0.text()), 42), ry);
}

TEST(MessagePortFile, ReadAtStartAndLengthsAbove1024HeldTo1024) {
  // Ports given no length below keep two spaces there, which read as 0x2020 or 8224, so they too
  // are over the limit.
  std::string f(10260, ' ');
  // Stores the low byte first, as word_at reads it: 60000 becomes 0x60, 0xEA.
  auto set_len = [&](int port, int n) { f[port * 1026] = n & 0xFF, f[port * 1026 + 1] = n >> 8; };
  set_len(0, 3);
  set_len(3, 5);
  f.replace(3 * 1026 + 2, 5, "CQ CQ");
  set_len(7, 60000);
  Harness h(HarnessOptions{.prepare = [&](const std::string& dir) { write_file(dir + "/MSG-PORT.DAT", f); }});
  const Program& p = h.program();
  EXPECT_EQ(p.buf.ports[3].length(), 5);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.buf.ports[3].text()), 5), "CQ CQ");
  EXPECT_EQ(p.buf.ports[7].raw_length(), 1024);
  EXPECT_EQ(p.buf.ports[0].length(), 42);  // the test line, whatever the file holds
  EXPECT_EQ(h.file("MSG-PORT.DAT"), f);    // the file is left as it was
}

TEST(MessagePortFile, CreationFailureIsReportedAndTheProgramRunsWithEmptyPorts) {
  // The harness is launched by hand so that the test can see the error prompt and press the key
  // itself.
  Harness h(HarnessOptions{.read_only_dir = true, .start = false});
  h.launch();
  EXPECT_EQ(h.row(12), "ERROR TRYING TO CREATE 'MSG-PORT.DAT' DISKFILE -- PRESS ANY KEY TO ENTER PROGRAM");
  h.press(0x1C0D);
  h.run_ticks(50);
  EXPECT_EQ(h.program().buf.ports[5].length(), 0);
  EXPECT_FALSE(h.exited());
}

}  // namespace
}  // namespace zt
