// DOS file services on a temporary folder mapped as drive C:.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>

#include "platform/dos.h"
#include "tests/temp_dir.h"
#include "tests/time_zone.h"

namespace zt {
namespace {

namespace fs = std::filesystem;

class DosFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(m_root + "/ham/pix");
    write_file("ham/pix/12.pix", "TWELVE");
    write_file("ham/pix/120.pix", "ONE-TWENTY");
    write_file("ham/pix/7.pix", "SEVEN");
    write_file("ham/pix/a_very_long_picture_name.pix", "LONG");
    write_file("ham/pix/notes.text", "TEXT");
    write_file("ham/pix/README", "R");
    write_file("ham/pix/.hidden", "H");
    fs::create_directories(m_root + "/ham/pix/old");
    m_dos = std::make_unique<Dos>("C:\\", std::map<char, std::string>{{'C', m_root}});
  }

  void write_file(const std::string& rel, const std::string& text) {
    std::ofstream(m_root + "/" + rel) << text;
  }
  std::string read_file(const std::string& rel) { return file_text(m_root + "/" + rel); }
  // Returns every name a search finds, in order.
  std::vector<std::string> find_all(const std::string& pattern, uint8_t attributes) {
    std::vector<std::string> out;
    FindData d;
    for (bool ok = m_dos->find_first(pattern, attributes, &d); ok; ok = m_dos->find_next(&d))
      out.push_back(d.name);
    return out;
  }

  TempDir m_tmp{"/tmp/zt-dos-XXXXXX"};
  std::string m_root = m_tmp.path;
  std::unique_ptr<Dos> m_dos;
};

TEST_F(DosFiles, CreateWriteSeekReadAndClose) {
  int h = m_dos->create("C:\\HAM\\Log.TXT");
  ASSERT_GE(h, 5);
  EXPECT_EQ(m_dos->write(h, "HELLO WORLD", 11), 11);
  EXPECT_EQ(m_dos->seek(h, 6, kSeekSet), 6);
  char buf[16] = {};
  EXPECT_EQ(m_dos->read(h, buf, 16), 5);
  EXPECT_STREQ(buf, "WORLD");
  EXPECT_EQ(m_dos->seek(h, -5, kSeekEnd), 6);
  EXPECT_EQ(m_dos->seek(h, 2, kSeekCur), 8);
  EXPECT_TRUE(m_dos->close(h));
  EXPECT_FALSE(m_dos->close(h));
  EXPECT_EQ(m_dos->read(h, buf, 1), -1);
  // The new file keeps the case it was given.
  EXPECT_EQ(read_file("ham/Log.TXT"), "HELLO WORLD");

  // create truncates; create_new refuses an existing file, in any case.
  h = m_dos->create("c:/ham/LOG.txt");
  ASSERT_GE(h, 5);
  m_dos->close(h);
  EXPECT_EQ(read_file("ham/Log.TXT"), "");
  EXPECT_EQ(m_dos->create_new("C:\\HAM\\LOG.TXT"), -1);
  h = m_dos->create_new("C:\\HAM\\NEW.TXT");
  EXPECT_GE(h, 5);
  m_dos->close(h);
}

TEST_F(DosFiles, HandlesStartAtFiveAndDuplicateSharesThePosition) {
  int a = m_dos->open("C:\\HAM\\PIX\\12.PIX", kOpenRead);
  int b = m_dos->open("C:\\HAM\\PIX\\7.PIX", kOpenRead);
  EXPECT_EQ(a, 5);
  EXPECT_EQ(b, 6);
  int c = m_dos->duplicate(a);
  EXPECT_EQ(c, 7);
  char buf[4] = {};
  EXPECT_EQ(m_dos->read(a, buf, 3), 3);
  EXPECT_EQ(m_dos->seek(c, 0, kSeekCur), 3);  // one open file description
  m_dos->close(a);
  EXPECT_EQ(m_dos->read(c, buf, 3), 3);
  EXPECT_EQ(std::string(buf, 3), "LVE");
  EXPECT_EQ(m_dos->open("C:\\HAM\\PIX\\12.PIX", kOpenRead), 5);  // the free number again
  EXPECT_EQ(m_dos->duplicate(42), -1);
}

TEST_F(DosFiles, PathsResolveCaseAndSeparatorsAndDrives) {
  const std::string twelve = m_root + "/ham/pix/12.pix";
  struct Case {
    const char* dos;
    std::string host;
  } cases[] = {
      {"C:\\HAM\\PIX\\12.PIX", twelve},
      {"c:/Ham/Pix/12.Pix", twelve},
      {"C:\\HAM/PIX\\\\12.PIX", twelve},
      {"\\ham\\PIX\\12.pix", twelve},
      {"HAM\\PIX\\..\\PIX\\.\\12.PIX", twelve},
      {"C:\\HAM\\NEWDIR\\New.File", m_root + "/ham/NEWDIR/New.File"},
      {"D:\\ETC\\PASSWD", "/etc/passwd"},  // an unmapped drive is the host root
  };
  for (const auto& c : cases) EXPECT_EQ(m_dos->host_path(c.dos), c.host) << c.dos;

  int h = m_dos->open("C:\\HAM\\PIX\\README", kOpenRead);
  ASSERT_GE(h, 5);
  m_dos->close(h);
  EXPECT_EQ(m_dos->open("C:\\HAM\\PIX", kOpenRead), -1);  // a directory is no file
}

TEST_F(DosFiles, ExactNameWinsOverACaseInsensitiveOne) {
  write_file("ham/pix/Readme", "second");
  EXPECT_EQ(m_dos->host_path("C:\\HAM\\PIX\\Readme"), m_root + "/ham/pix/Readme");
  EXPECT_EQ(m_dos->host_path("C:\\HAM\\PIX\\README"), m_root + "/ham/pix/README");
}

TEST_F(DosFiles, CurrentDirectoryAndDrive) {
  EXPECT_EQ(m_dos->current_drive(), 2);
  EXPECT_EQ(m_dos->current_directory(), "\\");
  EXPECT_TRUE(m_dos->change_directory("C:\\HAM\\PIX"));
  EXPECT_EQ(m_dos->current_directory(), "\\HAM\\PIX");
  EXPECT_EQ(m_dos->host_path("12.PIX"), m_root + "/ham/pix/12.pix");
  EXPECT_TRUE(m_dos->change_directory(".."));
  EXPECT_EQ(m_dos->current_directory(), "\\HAM");
  EXPECT_FALSE(m_dos->change_directory("NOWHERE"));
  EXPECT_FALSE(m_dos->change_directory("PIX\\12.PIX"));
  EXPECT_EQ(m_dos->current_directory(), "\\HAM");

  // A host folder as the start directory becomes the current directory of
  // the drive that holds it.
  Dos inside(m_root + "/ham/pix", {{'C', m_root}});
  EXPECT_EQ(inside.current_drive(), 2);
  EXPECT_EQ(inside.current_directory(), "\\HAM\\PIX");
  Dos plain(m_root + "/ham");
  std::string expected = m_root + "/ham";
  for (auto& c : expected) c = c == '/' ? '\\' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(plain.current_directory(), expected);
  EXPECT_EQ(plain.host_path("PIX\\12.PIX"), m_root + "/ham/pix/12.pix");
  EXPECT_TRUE(plain.set_drive(3));
  EXPECT_EQ(plain.current_drive(), 3);
  EXPECT_FALSE(plain.set_drive(26));
}

TEST_F(DosFiles, CurrentPathKeepsTheHostCaseOfTheStartDirectory) {
  // Two folders that differ only in case: the upper-cased DOS form would
  // find the other one, the current path finds this one again.
  fs::create_directories(m_root + "/HAM");
  write_file("HAM/RTYCONFG.DAT", "OTHER");
  write_file("ham/RTYCONFG.DAT", "THIS");
  Dos start(m_root + "/ham", {{'C', m_root}});
  EXPECT_EQ(start.current_directory(), "\\HAM");
  EXPECT_EQ(start.current_path(), "C:\\ham");
  EXPECT_EQ(start.host_path("C:" + start.current_directory()), m_root + "/HAM");
  int h = start.open(start.current_path() + "\\RTYCONFG.DAT", kOpenRead);
  ASSERT_GE(h, 5);
  char buf[8] = {};
  EXPECT_EQ(start.read(h, buf, sizeof buf), 4);
  EXPECT_STREQ(buf, "THIS");
  EXPECT_EQ(Dos("C:\\", {{'C', m_root}}).current_path(), "C:\\");
}

TEST_F(DosFiles, WildCardsMatchAsFindFirstDoes) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.*", "12.pix", true},
      {"*.*", "README", true},
      {"*.*", "a_very_long_picture_name.pix", true},
      {"*.*", "notes.text", true},
      {"????????.???", "12.pix", true},
      {"????????.???", "README", true},
      {"????????.???", "a_very_long_picture_name.pix", true},
      {"????????.???", "notes.text", true},
      {"12*.*", "12.pix", true},
      {"12*.*", "120.pix", true},
      {"12*.*", "7.pix", false},
      {"*.PIX", "12.pix", true},
      {"*.PIX", "notes.text", false},
      {"*.PIX", "README", false},
      {"*.PIX", "x.pixel", false},
      {"?.PIX", "7.PIX", true},
      {"?.PIX", "12.PIX", false},
      {"README", "readme", true},
      {"README", "readme.txt", false},
      {"*", "README", true},
      {"*", "notes.text", false},
      {"README.???", "README", true},
      {"R?ADME", "README", true},
      {"12.PIX", "12.pix", true},
      {"A_VERY_LONG_PICTURE_NAME.PIX", "a_very_long_picture_name.pix", true},
  };
  for (const auto& c : cases) EXPECT_EQ(dos_name_matches(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST_F(DosFiles, FindFirstAndNextWalkTheDirectoryByAttributes) {
  EXPECT_EQ(find_all("C:\\HAM\\PIX\\12*.*", 0), (std::vector<std::string>{"12.pix", "120.pix"}));
  EXPECT_EQ(find_all("c:\\ham\\pix\\*.PIX", 0),
            (std::vector<std::string>{"12.pix", "120.pix", "7.pix", "a_very_long_picture_name.pix"}));
  // Normal files only: no directories, no hidden files, no "." and "..".
  EXPECT_EQ(find_all("C:\\HAM\\PIX\\*.*", 0),
            (std::vector<std::string>{"12.pix", "120.pix", "7.pix", "a_very_long_picture_name.pix", "notes.text",
                                      "README"}));
  // With the directory bit: "." and ".." lead, then directories among files.
  auto with_dirs = find_all("C:\\HAM\\PIX\\????????.???", kAttrDirectory);
  ASSERT_GE(with_dirs.size(), 3u);
  EXPECT_EQ(with_dirs[0], ".");
  EXPECT_EQ(with_dirs[1], "..");
  EXPECT_EQ(std::count(with_dirs.begin(), with_dirs.end(), "old"), 1);
  EXPECT_EQ(std::count(with_dirs.begin(), with_dirs.end(), ".hidden"), 0);
  auto hidden = find_all("C:\\HAM\\PIX\\*.*", kAttrHidden);
  EXPECT_EQ(std::count(hidden.begin(), hidden.end(), ".hidden"), 1);

  // The data of one entry.
  FindData d;
  ASSERT_TRUE(m_dos->find_first("C:\\HAM\\PIX\\12.PIX", 0, &d));
  EXPECT_EQ(d.name, "12.pix");
  EXPECT_EQ(d.size, 6u);
  EXPECT_EQ(d.attributes & kAttrDirectory, 0);
  EXPECT_FALSE(m_dos->find_next(&d));
  EXPECT_FALSE(m_dos->find_next(&d));  // stays at the end

  ASSERT_TRUE(m_dos->find_first("C:\\HAM\\PIX\\OLD", kAttrDirectory, &d));
  EXPECT_EQ(d.name, "old");
  EXPECT_NE(d.attributes & kAttrDirectory, 0);
  EXPECT_FALSE(m_dos->find_first("C:\\HAM\\PIX\\OLD", 0, &d));  // not without the bit
  EXPECT_FALSE(m_dos->find_first("C:\\HAM\\PIX\\NONE.*", 0, &d));
  EXPECT_FALSE(m_dos->find_first("C:\\NOWHERE\\*.*", 0, &d));
}

TEST(DosNames, HostNamesShowAsDosNamesOrAliases) {
  std::vector<std::string> names = {
      "readme.txt",                    // a DOS name: upper-cased
      "README.TXT",                    // the same in upper case: first in byte order keeps it
      "a_very_long_picture_name.pix",  // too long
      "a_very_long_other_name.pix",
      "notes.text",                    // extension too long
      "two words.txt",                 // a blank
      "caf\xc3\xa9.pix",               // non-ASCII: one "_" for the UTF-8 character
      "tab\tname",                     // a control byte
      "A_VERY~1.PIX",                  // a real name that looks like an alias
      ".profile",                      // a leading full stop
      "name.",                         // a final full stop
      "..",
  };
  std::vector<std::string> shorts = dos_short_names(names);
  std::vector<std::string> expected = {
      "README~1.TXT", "README.TXT", "A_VERY~3.PIX", "A_VERY~2.PIX", "NOTES~1.TEX", "TWOWOR~1.TXT",
      "CAF_~1.PIX",   "TAB_NA~1",   "A_VERY~1.PIX", "PROFIL~1",     "NAME~1",       ".."};
  EXPECT_EQ(shorts, expected);
  // Ten and more of one kind keep to eight characters.
  std::vector<std::string> many;
  for (int i = 0; i < 12; ++i) many.push_back("picture_number_" + std::to_string(100 + i) + ".pix");
  std::vector<std::string> many_shorts = dos_short_names(many);
  EXPECT_EQ(many_shorts[0], "PICTUR~1.PIX");
  EXPECT_EQ(many_shorts[9], "PICTU~10.PIX");
  EXPECT_EQ(many_shorts[11], "PICTU~12.PIX");
}

TEST_F(DosFiles, AnAliasFindsItsFileInSearchesAndPaths) {
  write_file("ham/pix/caf\xc3\xa9 noir.pix", "CAFE");
  FindData d;
  ASSERT_TRUE(m_dos->find_first("C:\\HAM\\PIX\\A_VERY~1.PIX", 0, &d));
  EXPECT_EQ(d.name, "a_very_long_picture_name.pix");
  EXPECT_EQ(d.short_name, "A_VERY~1.PIX");
  ASSERT_TRUE(m_dos->find_first("C:\\HAM\\PIX\\CAF*.*", 0, &d));
  EXPECT_EQ(d.short_name, "CAF_NO~1.PIX");
  EXPECT_EQ(m_dos->host_path("C:\\HAM\\PIX\\caf_no~1.pix"), m_root + "/ham/pix/caf\xc3\xa9 noir.pix");
  int h = m_dos->open("C:\\HAM\\PIX\\NOTES~1.TEX", kOpenRead);
  ASSERT_GE(h, 5);
  char buf[8] = {};
  EXPECT_EQ(m_dos->read(h, buf, 8), 4);
  EXPECT_STREQ(buf, "TEXT");
  m_dos->close(h);
  // The host name itself still finds it, and a DOS name shows upper-cased.
  EXPECT_EQ(m_dos->host_path("C:\\HAM\\PIX\\NOTES.TEXT"), m_root + "/ham/pix/notes.text");
  ASSERT_TRUE(m_dos->find_first("C:\\HAM\\PIX\\12.PIX", 0, &d));
  EXPECT_EQ(d.short_name, "12.PIX");
  // DOS makes no file with a wild card in its name.
  EXPECT_EQ(m_dos->create("C:\\HAM\\*.TXT"), -1);
  EXPECT_EQ(m_dos->create_new("C:\\HAM\\A?.TXT"), -1);
}

TEST_F(DosFiles, PlannedFaultsFailTheChosenCallAsTheHostWould) {
  int critical = 0;
  m_dos->set_critical_error_handler([&] { ++critical; });
  // A write-protected medium: the second create fails with a critical error.
  m_dos->add_fault({.call = DosCall::kCreate, .err = EROFS, .skip = 1});
  int h = m_dos->create("C:\\A.TXT");
  EXPECT_GE(h, 5);
  m_dos->close(h);
  EXPECT_EQ(m_dos->create("C:\\B.TXT"), -1);
  EXPECT_EQ(critical, 1);
  EXPECT_FALSE(fs::exists(m_root + "/B.TXT"));
  EXPECT_GE(h = m_dos->create("C:\\B.TXT"), 5);  // the fault is spent

  // A disk that fills part-way: a short write without a critical error.
  m_dos->add_fault({.call = DosCall::kWrite, .err = ENOSPC, .partial = 3});
  EXPECT_EQ(m_dos->write(h, "ABCDEF", 6), 3);
  EXPECT_EQ(critical, 1);
  EXPECT_EQ(m_dos->write(h, "GH", 2), 2);
  m_dos->close(h);
  EXPECT_EQ(read_file("B.TXT"), "ABCGH");

  // A medium gone: every later call fails with a critical error.
  m_dos->add_fault({.call = DosCall::kAny, .err = EIO, .times = -1});
  FindData d;
  EXPECT_FALSE(m_dos->find_first("C:\\HAM\\PIX\\*.*", 0, &d));
  EXPECT_EQ(m_dos->open("C:\\HAM\\PIX\\12.PIX", kOpenRead), -1);
  EXPECT_EQ(m_dos->free_space_of("C:\\HAM"), -1);
  EXPECT_EQ(critical, 4);
  m_dos->clear_faults();

  // A read that fails after part of the file, and a listing cut short.
  h = m_dos->open("C:\\HAM\\PIX\\120.PIX", kOpenRead);
  m_dos->add_fault({.call = DosCall::kRead, .err = EIO, .partial = 4});
  char buf[16] = {};
  EXPECT_EQ(m_dos->read(h, buf, 16), 4);
  EXPECT_EQ(critical, 5);
  m_dos->close(h);
  m_dos->add_fault({.call = DosCall::kFindNext, .err = EIO, .skip = 1});
  ASSERT_TRUE(m_dos->find_first("C:\\HAM\\PIX\\*.*", 0, &d));
  EXPECT_TRUE(m_dos->find_next(&d));
  EXPECT_FALSE(m_dos->find_next(&d));
  EXPECT_EQ(critical, 6);

  // An error DOS raised and then got over: the call goes through.
  m_dos->add_fault({.call = DosCall::kOpen, .err = EIO, .completes = true});
  h = m_dos->open("C:\\HAM\\PIX\\7.PIX", kOpenRead);
  EXPECT_GE(h, 5);
  EXPECT_EQ(critical, 7);
  m_dos->close(h);
}

TEST_F(DosFiles, VolumeLabelComesFromTheDriveRoot) {
  FindData d;
  ASSERT_TRUE(m_dos->find_first("C:\\*.*", kAttrVolume, &d));
  std::string label = fs::path(m_root).filename().string().substr(0, 11);
  for (auto& c : label) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(d.name, label);
  EXPECT_EQ(d.attributes, kAttrVolume);
  EXPECT_FALSE(m_dos->find_next(&d));  // volume only: nothing else

  // Listing the root with directories and the label: the label first, then
  // the root's entries (no "." or ".." in a root).
  auto all = find_all("C:\\????????.???", kAttrDirectory | kAttrVolume);
  EXPECT_EQ(all, (std::vector<std::string>{label, "ham"}));
  // Below the root the label is not listed.
  auto sub = find_all("C:\\HAM\\*.*", kAttrDirectory | kAttrVolume);
  EXPECT_EQ(sub, (std::vector<std::string>{".", "..", "pix"}));

  Dos host_root("/");
  ASSERT_TRUE(host_root.find_first("C:\\*.*", kAttrVolume, &d));
  EXPECT_EQ(d.name, "ZEPHTRON");
}

TEST_F(DosFiles, DateAndTimeComeFromTheModificationTimeInLocalTime) {
  struct tm t = {};
  t.tm_year = 93;
  t.tm_mon = 0;
  t.tm_mday = 15;
  t.tm_hour = 15;
  t.tm_min = 45;
  t.tm_sec = 30;
  t.tm_isdst = -1;
  time_t when = mktime(&t);
  struct timespec times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (m_root + "/ham/pix/7.pix").c_str(), times, 0), 0);
  FindData d;
  ASSERT_TRUE(m_dos->find_first("C:\\HAM\\PIX\\7.PIX", 0, &d));
  EXPECT_EQ(d.dos_date, (13 << 9) | (1 << 5) | 15);
  EXPECT_EQ(d.dos_time, (15 << 11) | (45 << 5) | 15);
}

// With the clock on UTC (time = utc) a file's date and time are UTC too,
// as the screen clock shows it, where local time is three hours on.
TEST_F(DosFiles, DateAndTimeAreUtcWhenTheClockIs) {
  ScopedTimeZone zone("ZTT-3");  // three hours east of UTC
  struct tm t = {};
  t.tm_year = 93;
  t.tm_mon = 0;
  t.tm_mday = 15;
  t.tm_hour = 22;
  t.tm_min = 45;
  t.tm_sec = 30;
  time_t when = timegm(&t);  // 15 January 1993, 22:45:30 UTC
  struct timespec times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (m_root + "/ham/pix/7.pix").c_str(), times, 0), 0);
  FindData local, utc;
  ASSERT_TRUE(m_dos->find_first("C:\\HAM\\PIX\\7.PIX", 0, &local));
  m_dos->set_utc(true);
  ASSERT_TRUE(m_dos->find_first("C:\\HAM\\PIX\\7.PIX", 0, &utc));
  EXPECT_EQ(local.dos_date, (13 << 9) | (1 << 5) | 16);  // past midnight there
  EXPECT_EQ(local.dos_time, (1 << 11) | (45 << 5) | 15);
  EXPECT_EQ(utc.dos_date, (13 << 9) | (1 << 5) | 15);
  EXPECT_EQ(utc.dos_time, (22 << 11) | (45 << 5) | 15);
}

TEST_F(DosFiles, RemoveAndRename) {
  EXPECT_TRUE(m_dos->rename("C:\\HAM\\PIX\\7.PIX", "C:\\HAM\\PIX\\Seven.PIX"));
  EXPECT_FALSE(fs::exists(m_root + "/ham/pix/7.pix"));
  EXPECT_EQ(read_file("ham/pix/Seven.PIX"), "SEVEN");
  EXPECT_FALSE(m_dos->rename("C:\\HAM\\PIX\\SEVEN.PIX", "C:\\HAM\\PIX\\12.PIX"));  // target exists
  EXPECT_FALSE(m_dos->rename("C:\\HAM\\PIX\\GONE.PIX", "C:\\HAM\\PIX\\X.PIX"));
  EXPECT_TRUE(m_dos->remove("C:\\HAM\\PIX\\SEVEN.PIX"));
  EXPECT_FALSE(fs::exists(m_root + "/ham/pix/Seven.PIX"));
  EXPECT_FALSE(m_dos->remove("C:\\HAM\\PIX\\SEVEN.PIX"));
  EXPECT_FALSE(m_dos->remove("C:\\HAM\\PIX\\OLD"));  // directories are not deleted
}

TEST_F(DosFiles, FreeSpaceIsKnownForMappedAndCurrentDrives) {
  EXPECT_GT(m_dos->free_space(0), 0);
  EXPECT_GT(m_dos->free_space(3), 0);  // C:
  // Of the folder listed, also where the path goes on to a file or to
  // nothing yet.
  EXPECT_GT(m_dos->free_space_of("C:\\HAM\\PIX"), 0);
  EXPECT_GT(m_dos->free_space_of("HAM\\PIX\\????????.???"), 0);
  EXPECT_GT(m_dos->free_space_of("C:\\NO\\SUCH"), 0);
}

TEST(DosErrors, HostErrorsAreClassifiedAsDosWouldRaiseThem) {
  struct Case {
    int err;
    ErrorClass cls;
  } cases[] = {
      {EIO, ErrorClass::kCritical},     {EROFS, ErrorClass::kCritical},  {ENXIO, ErrorClass::kCritical},
      {ENODEV, ErrorClass::kCritical},  {ENOMEDIUM, ErrorClass::kCritical}, {ENOSPC, ErrorClass::kDiskFull},
      {EDQUOT, ErrorClass::kDiskFull},  {ENOENT, ErrorClass::kPlain},    {EACCES, ErrorClass::kPlain},
      {EEXIST, ErrorClass::kPlain},     {EISDIR, ErrorClass::kPlain},
  };
  for (const auto& c : cases) EXPECT_EQ(classify_errno(c.err), c.cls) << c.err;
}

TEST(DosErrors, FullDiskGivesAShortWriteWithoutACriticalError) {
  Dos dos("/");
  int calls = 0;
  dos.set_critical_error_handler([&] { ++calls; });
  int h = dos.open("C:\\DEV\\FULL", kOpenWrite);
  ASSERT_GE(h, 5);
  EXPECT_EQ(dos.write(h, "ABC", 3), 0);
  EXPECT_EQ(calls, 0);
  dos.close(h);
}

TEST(DosErrors, MissingAndForbiddenFilesFailPlainly) {
  Dos dos("/");
  int calls = 0;
  dos.set_critical_error_handler([&] { ++calls; });
  EXPECT_EQ(dos.open("C:\\NO\\SUCH\\FILE.TXT", kOpenRead), -1);
  FindData d;
  EXPECT_FALSE(dos.find_first("C:\\NO\\SUCH\\*.*", 0, &d));
  EXPECT_EQ(dos.create("C:\\PROC\\NEW.TXT"), -1);  // EACCES or ENOENT
  EXPECT_EQ(calls, 0);
}

TEST_F(DosFiles, CriticalErrorsCallTheHandlerAndFailTheCall) {
  // Opening a socket fails with ENXIO, as a missing device would.
  int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un addr = {};
  addr.sun_family = AF_UNIX;
  std::string sock_path = m_root + "/ham/port";
  ASSERT_LT(sock_path.size(), sizeof(addr.sun_path));
  std::snprintf(addr.sun_path, sizeof(addr.sun_path), "%s", sock_path.c_str());
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
  int calls = 0;
  m_dos->set_critical_error_handler([&] { ++calls; });
  EXPECT_EQ(m_dos->open("C:\\HAM\\PORT", kOpenRead), -1);
  EXPECT_EQ(calls, 1);
  ::close(sock);

  // Writing to a terminal whose other side has gone fails with EIO.
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  Dos host("/");
  int host_calls = 0;
  host.set_critical_error_handler([&] { ++host_calls; });
  int h = host.open(ptsname(master), kOpenReadWrite);
  ASSERT_GE(h, 5);
  ::close(master);
  EXPECT_EQ(host.write(h, "RYRY", 4), -1);
  EXPECT_EQ(host_calls, 1);
  host.close(h);
}

}  // namespace
}  // namespace zt
