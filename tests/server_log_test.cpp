// The picture server's caller log: day file names in the log folder.
#include <gtest/gtest.h>

#include <string>

#include "server/log_name.h"

namespace zt {
namespace {

TEST(ServerLogName, DayFileIsMonthDayYearInTheLogFolder) {
  struct Case {
    const char* folder;
    int month, day, year;
    const char* path;
  };
  const Case cases[] = {
      {"C:\\VPIX\\LOG\\", 5, 14, 2026, "C:\\VPIX\\LOG\\05-14-26"},
      {"C:\\VPIX\\LOG", 12, 1, 1999, "C:\\VPIX\\LOG\\12-01-99"},  // the separator is added
      {"C:/LOG/", 1, 31, 2000, "C:/LOG/01-31-00"},
      {"", 7, 4, 94, "07-04-94"},  // an empty folder: the current directory
  };
  for (const Case& c : cases)
    EXPECT_EQ(in_folder(c.folder, log_file_name(c.month, c.day, c.year)), c.path) << c.folder;
}

}  // namespace
}  // namespace zt
