// The directory display: the search pattern, the entry fields, the
// order, the free-space figure; and on a whole program the listing's rows
// and pages, its error notices, odd host folders, and F3 and Ctrl-F6 from
// the listing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "files/dir_listing.h"
#include "platform/keyboard.h"
#include "tests/harness.h"
#include "tests/operator_keys.h"

namespace zt {
namespace {

namespace fs = std::filesystem;

// Checks the listing at two levels. The DirectoryTable tests hand values straight to the
// formatting and sorting functions and compare text. The Directory tests send keys to a whole
// program through a harness and read the result back from screen cells, tones and host files.
// Those that need files lay them out in the harness folder before list() is called, because the
// display is filled from the host folder at that moment and is not read again after a delete.
constexpr uint8_t kCtrlF6 = scan::kCtrlF1 + 5;

// Returns a local time as the host keeps it.
time_t local(int year, int month, int day, int hour, int minute) {
  // mktime counts years from 1900 and months from 0, so January 1993 goes in as 93 and 0. The -1
  // for tm_isdst lets the host's zone rules decide on summer time; a fixed 0 could shift summer
  // dates by an hour.
  struct tm t = {};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_isdst = -1;
  return mktime(&t);
}

// Missing parent folders are made first, since ofstream creates only the file itself. A time of 0
// means "leave the time the host gave", so the epoch itself can't be set this way.
void write_file(const std::string& path, const std::string& text, time_t when = 0) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
  if (when) {
    struct timespec times[2] = {{when, 0}, {when, 0}};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
  }
}

void set_time(const std::string& path, time_t when) {
  struct timespec times[2] = {{when, 0}, {when, 0}};
  utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// Builds a search result by hand, with the date and time packed as DOS does. For 15 January 1993,
// 15:45, the date is 13 << 9 | 1 << 5 | 15 = 6703 and the time is 15 << 11 | 45 << 5 = 32160. The
// year must not be before 1980. The two-second field stays 0, as the listing shows no seconds.
FindData match(const std::string& short_name, uint8_t attributes, uint64_t size, int year, int month, int day,
               int hour, int minute) {
  FindData d;
  d.short_name = short_name;
  d.attributes = attributes;
  d.host_size = size;
  d.dos_date = static_cast<uint16_t>(((year - 1980) << 9) | (month << 5) | day);
  d.dos_time = static_cast<uint16_t>((hour << 11) | (minute << 5));
  return d;
}

// A ".." takes away the folder before it, cannot climb above a drive's root, and stays in front of
// a relative path where there is nothing to take away. A\B\..\..\C thus becomes C, while ..\.. is
// kept whole.
TEST(DirectoryTable, SearchPatternsFromPaths) {
  struct Case {
    const char* path;
    const char* spec;
  } cases[] = {
      {"C:\\HAM", "C:\\HAM\\????????.???"},
      {"c:\\ham\\", "C:\\HAM\\????????.???"},
      {"C:\\HAM\\PIX\\..", "C:\\HAM\\????????.???"},
      {"C:\\HAM\\PIX\\..\\LOG", "C:\\HAM\\LOG\\????????.???"},
      {"A\\B\\..\\..\\C", "C\\????????.???"},
      {"C:\\..", "C:\\????????.???"},
      {"C:", "C:\\????????.???"},
      {"..\\..", "..\\..\\????????.???"},
      {"C:\\A\\..\\..\\B", "C:\\B\\????????.???"},
  };
  for (const Case& c : cases) EXPECT_EQ(search_spec(c.path), c.spec) << c.path;
}

// The size has eight columns, so 99999999 still shows in bytes and touches the extension.
// 123456789 is one digit too long and becomes 123456789 / 1024 = 120563K, rounded down. 6 << 40
// would need ten digits in K, so it goes on to 6291456M. An empty file shows a blank size, and
// hour 0 shows as 12 am.
TEST(DirectoryTable, EntryFieldsAsTheListingShowsThem) {
  struct Case {
    FindData found;
    const char* text;
  } cases[] = {
      {match("README.TXT", kAttrArchive, 1234, 1993, 1, 15, 15, 45), "README   TXT    1234 01/15/93 03:45 pm"},
      {match("SUB", kAttrDirectory, 0, 2005, 12, 3, 0, 5), "SUB           <DIR>  12/03/05 12:05 am"},
      {match("..", kAttrDirectory, 0, 2026, 6, 30, 12, 0), "..            <DIR>  06/30/26 12:00 pm"},
      {match("ZEPHTRON", kAttrVolume, 0, 1999, 1, 1, 23, 59), "ZEPHTRON      <VOL>  01/01/99 11:59 pm"},
      {match("EMPTY", kAttrArchive, 0, 1980, 1, 1, 0, 0), "EMPTY                01/01/80 12:00 am"},
      {match("A_VERY~1.PIX", kAttrArchive, 99999999, 2000, 2, 29, 9, 7), "A_VERY~1 PIX99999999 02/29/00 09:07 am"},
      {match("BIG.ISO", kAttrArchive, 123456789, 2024, 5, 1, 13, 1), "BIG      ISO 120563K 05/01/24 01:01 pm"},
      {match("HUGE.IMG", kAttrArchive, 6ULL << 40, 2024, 5, 1, 13, 1), "HUGE     IMG6291456M 05/01/24 01:01 pm"},
  };
  for (const Case& c : cases) EXPECT_EQ(entry_text(dir_entry(c.found)), c.text);
}

// The figure is right-aligned in nine columns and rounds down: 1000000000 / 1024 = 976562.5 gives
// 976562K. 2199023255552 would be 2147483648K, too wide, so it moves on to 2097152M. The -1 that a
// failed free-space query returns shows as 0. For the largest value only the width is checked.
TEST(DirectoryTable, FreeSpaceFiguresAreNeverMoreThanThereIs) {
  EXPECT_EQ(free_space_figure(0), "        0");
  EXPECT_EQ(free_space_figure(-1), "        0");
  EXPECT_EQ(free_space_figure(999999999), "999999999");
  EXPECT_EQ(free_space_figure(1000000000), "  976562K");
  EXPECT_EQ(free_space_figure(2199023255552LL), " 2097152M");
  EXPECT_EQ(free_space_figure(int64_t{1} << 62).size(), 9u);
}

TEST(DirectoryTable, NamesSortByTheirFieldsWithTheFullStopsInFront) {
  DirListing d;
  const char* names[] = {"ZED.TXT", "..", "A.TXT", ".", "AB"};
  for (const char* n : names)
    d.entries[d.count++] = dir_entry(match(n, n[0] == '.' ? kAttrDirectory : kAttrArchive, 1, 2000, 1, 1, 0, 0));
  // Sorting rearranges the index table and the entries are read through it, so order must hold
  // each index once before the call.
  for (int i = 0; i < d.count; ++i) d.order[i] = i;
  sort_listing(d);
  std::vector<std::string> sorted;
  for (int i = 0; i < d.count; ++i) sorted.push_back(d.entries[d.order[i]].name);
  // Names are compared as padded fields: "A" comes before "AB" because its second column is a
  // blank. Plain byte order would put "." before "..", as a blank is lower than a full stop, yet
  // ".." is expected first here.
  EXPECT_EQ(sorted, (std::vector<std::string>{"..          ", ".           ", "A        TXT", "AB          ",
                                               "ZED      TXT"}));
}

class Directory : public ::testing::Test, protected OperatorKeys {
 protected:
  // The base is set up before any member, so it is given a reference to a harness that is not yet
  // constructed and may only bind it at that point.
  Directory() : OperatorKeys{m_harness}, p(m_harness.program()) {}

  // F5, D and a path.
  void list(const std::string& path) {
    ext(scan::kF5);
    keys("D");
    keys(path + "\r");
  }
  // A row's text as CP437 bytes.
  std::string row(int r) { return h.cells(r, 1, 80); }
  std::string left(int r) { return h.cells(r, 1, 40); }
  // An entry is 38 characters wide. The left one is followed by " |" up to column 40, column 41 is
  // a gap, and the right one fills columns 42 to 79.
  std::string right(int r) { return h.cells(r, 42, 38); }

  // Must stay declared before p, which the constructor fills from m_harness.program(); members are
  // initialised in order of declaration.
  Harness m_harness;
  Program& p;
};

// A page holds 12 entries, two to a row on rows 3 to 8, filled from left to right. The two dot
// entries, nine F files, README and SUB make 13, so README closes the first page at the right of
// row 8 and SUB is left over.
TEST_F(Directory, ListsAFileAndASubFolderOverTwoPages) {
  std::string dir = h.dir() + "/LIST";
  time_t t = local(1993, 1, 15, 15, 45);
  write_file(dir + "/README.TXT", std::string(1234, 'r'), t);
  for (int i = 1; i <= 9; ++i) write_file(dir + "/F" + std::to_string(i) + ".TXT", "", t);
  fs::create_directories(dir + "/sub");
  // The times are set from the inside out and after everything is created, because making an entry
  // changes its parent folder's time. The "." row shows the time of LIST and the ".." row that of
  // the harness folder.
  set_time(dir + "/sub", t);
  set_time(dir, t);
  set_time(h.dir(), t);
  list("LIST");

  EXPECT_EQ(h.cells(2, 1, 10), "DIR: LIST\\");
  EXPECT_EQ(h.cells(2, 71, 10), " BYTE FREE");
  EXPECT_EQ(h.attr(2, 1), h.attr(9, 1));  // heading set
  EXPECT_EQ(row(9), "* CTRL Q/HOME  * CTRL Z/END * CTRL W/PAGEUP * CTRL X/PAGEDN * <ESC> RETRN MENU *");
  const std::string dirs = "  <DIR>  01/15/93 03:45 pm";
  EXPECT_EQ(left(3), ".           " + dirs + " |");
  EXPECT_EQ(right(3), "..          " + dirs);
  EXPECT_EQ(left(4), "F1       TXT         01/15/93 03:45 pm |");
  EXPECT_EQ(right(8), "README   TXT    1234 01/15/93 03:45 pm");
  // Entry 13 alone on the second page; no page after it.
  ext(scan::kPgDn);
  EXPECT_EQ(left(3), "SUB         " + dirs + " |");
  EXPECT_EQ(h.cells(3, 41, 40), std::string(40, ' '));
  EXPECT_EQ(row(4), std::string(80, ' '));
  // Tones are compared with a count taken beforehand, so earlier ones don't matter. Paging past
  // either end adds one refusal and leaves the page as it is.
  int refusals = h.tones_at(802);
  ext(scan::kPgDn);
  EXPECT_EQ(h.tones_at(802), refusals + 1);
  ctrl('q');  // Home
  EXPECT_EQ(left(3).substr(0, 1), ".");
  ext(scan::kPgUp);
  EXPECT_EQ(h.tones_at(802), refusals + 2);
  ctrl('z');  // End
  EXPECT_EQ(left(3).substr(0, 3), "SUB");
  esc();
  EXPECT_NE(row(2).find("SELECT EDIT/VIEW MODE"), std::string::npos);
}

TEST_F(Directory, ADrivesRootHasNoDotEntriesAndReceptionGoesOn) {
  list("C:\\");
  EXPECT_EQ(h.cells(2, 1, 8), "DIR: C:\\");
  for (int r = 3; r <= 8; ++r) EXPECT_NE(h.cells(r, 1, 1), ".");
  ctrl('v');  // not a listing key: ignored
  h.receive("RY");
  EXPECT_EQ(p.buf.recv.received, 2u);
  // Row 15 must hold some text, which shows that received characters reach the screen while the
  // listing is up.
  EXPECT_NE(h.row(15).find_first_not_of(' '), std::string::npos);
}

TEST_F(Directory, FailedSearchesGiveTheirNoticeAndThePathAgain) {
  // A fault with err 0 marks the case that needs no planned fault, because its folder really is
  // missing. With completes set, the search raises the error but still goes through, which is what
  // separates notice #2 from notice #1.
  struct Case {
    const char* what;
    DosFault fault;
    int col;
    std::string text;
  } cases[] = {
      {"no such folder", {}, 1, " ERROR DURING FINDFIRST FUNCTION - MAY BE INVALID PATH -OR- EMPTY DIRECTORY"},
      {"medium gone", {.call = DosCall::kFindFirst, .err = EIO}, 10,
       "ERROR #1 TRYING TO ACCESS DISK --- PRESS ANY KEY TO CONTINUE"},
      {"trouble in the search", {.call = DosCall::kFindFirst, .err = EIO, .completes = true}, 10,
       "ERROR #2 TRYING TO ACCESS DISK --- PRESS ANY KEY TO CONTINUE"},
  };
  ext(scan::kF5);
  keys("D");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.fault.err) h.dos().add_fault(c.fault);
    std::string path = c.fault.err ? "\\" : "No\\Where\\..\\Place";
    keys(path + "\r");
    // The filespec searched for stands on row 3 as it was typed.
    std::string spec = c.fault.err ? "\\????????.???" : "No\\Place\\????????.???";
    EXPECT_EQ(row(3), spec + std::string(80 - spec.size(), ' '));
    EXPECT_EQ(h.cells(4, c.col, static_cast<int>(c.text.size())), c.text);
    // The critical-error flag must be back at 0 once the notice is up, or a later disk call could
    // be taken for a failed one.
    EXPECT_EQ(p.link.critical_error, 0);
    // Any key leads back to the path prompt, so F5 and D are sent only once, before the loop.
    keys(" ");
    EXPECT_EQ(h.cells(5, 4, 21), "INPUT DIRECTORY PATH:");
    h.dos().clear_faults();
  }
  esc();
}

TEST_F(Directory, OddHostNamesKeepTheColumnsAndAreFoundAsShown) {
  std::string dir = h.dir() + "/ODD";
  write_file(dir + "/a very long picture name.pix", "LONG PIX");
  // The two UTF-8 bytes of the accented letter become one "_" and the control byte another, which
  // gives CAF__~1.
  write_file(dir + "/caf\xc3\xa9\x01.txt", "CAFE");
  // 251 letters and ".pix" make 255 bytes, the longest name common Linux file systems take.
  write_file(dir + "/" + std::string(251, 'n') + ".pix", "N");
  write_file(dir + "/locked.txt", "L");
  // Without read permission the file must still be listed with its size, since that comes from the
  // folder and the file's status, not from opening it.
  chmod((dir + "/locked.txt").c_str(), 0);
  symlink("/nonexistent/target", (dir + "/dangling").c_str());
  list("ODD");
  std::string page;
  for (int r = 3; r <= 8; ++r) page += left(r) + "\n" + right(r) + "\n";
  // Every cell must be printable ASCII, so no raw byte of a host name gets through to shift the
  // columns.
  for (unsigned char c : page) EXPECT_TRUE(c == '\n' || (c >= 32 && c < 127)) << page;
  EXPECT_NE(page.find("AVERYL~1 PIX       8"), std::string::npos) << page;
  EXPECT_NE(page.find("CAF__~1  TXT       4"), std::string::npos) << page;
  EXPECT_NE(page.find("NNNNNN~1 PIX       1"), std::string::npos) << page;
  EXPECT_NE(page.find("LOCKED   TXT       1"), std::string::npos) << page;
  EXPECT_EQ(page.find("DANGLING"), std::string::npos);  // a link to nothing is no file
  // F3: what is shown loads the file.
  ext(scan::kF3);
  keys("ODD\\CAF__~1.TXT\r");
  EXPECT_STREQ(p.pix.name, "CAF__~1.TXT");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(p.buf.pix.get()), p.buf.pix_length), "CAFE");
  EXPECT_EQ(h.cells(1, 29, 11), "CAF__~1.TXT");
  // Ctrl-F6: so does the delete; the listing is not read again.
  ext(kCtrlF6);
  keys("ODD\\AVERYL~1.PIX\rY");
  EXPECT_FALSE(fs::exists(dir + "/a very long picture name.pix"));
  // The deleted file's alias is still on the page, as the listing keeps what it read at the start.
  EXPECT_NE((left(3) + right(3) + left(4) + right(4)).find("AVERYL~1"), std::string::npos);
  // F3 with a file that is not there: the notice, then the refusal tone.
  int refusals = h.tones_at(802);
  ext(scan::kF3);
  keys("ODD\\NONE.PIX\r ");
  EXPECT_EQ(h.tones_at(802), refusals + 2);
  chmod((dir + "/locked.txt").c_str(), 0644);
}

TEST_F(Directory, AFolderOfThousandsListsTheFirst200) {
  std::string dir = h.dir() + "/MANY";
  fs::create_directories(dir);
  // Counting from 10000 gives every name five digits, so name order is number order and the 198
  // files that fit end at P10197.
  for (int i = 0; i < 3000; ++i) std::ofstream(dir + "/P" + std::to_string(10000 + i) + ".PIX");
  list("MANY");
  ctrl('z');
  // 200 entries: "." and ".." and 198 files; the last of 17 pages holds
  // entries 193 to 200 on rows 3 to 6.
  EXPECT_EQ(left(6).substr(0, 12), "P10196   PIX");
  EXPECT_EQ(right(6).substr(0, 12), "P10197   PIX");
  EXPECT_EQ(row(7), std::string(80, ' '));
}

}  // namespace
}  // namespace zt
