// Installation from the build folder into a prefix: the three programs,
// the window front end's module, the four manual pages and the doc
// folder's files land where the GNU folders say, the installed programs
// run (the installed zephtron finds its window module), and the example
// files are what the program takes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "config/host_options.h"
#include "config/version.h"
#include "tests/run_command.h"
#include "tests/temp_dir.h"

namespace zt {
namespace {

TEST(Install, IntoATemporaryPrefixPutsTheProgramsPagesAndDocsInPlace) {
  TempDir prefix("/tmp/zephtron-install-XXXXXX");
  CommandRun install = run_command(std::string(ZEPHTRON_CMAKE) + " --install " + ZEPHTRON_BUILD_DIR + " --prefix " +
                                   prefix.path);
  ASSERT_EQ(install.status, 0) << install.out << install.err;

  for (const std::string tool : {"zephtron", "airstation", "rttymodem"}) {
    std::string path = prefix.path + "/bin/" + tool;
    EXPECT_EQ(access(path.c_str(), X_OK), 0) << path;
    CommandRun version = run_command(path + " --version");
    EXPECT_EQ(version.out, tool + " " + kVersion + "\n") << path;
  }
  // The window's module where the installed program looks for it: with no
  // desktop, the window itself is what cannot be had (said, not shown
  // where nobody sees it).
  const std::string module = prefix.path + "/bin/" + ZEPHTRON_WINDOW_MODULE_DIR + "/zephtron-window.so";
  EXPECT_EQ(access(module.c_str(), R_OK), 0) << module;
  CommandRun window = run_command("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 20 " + prefix.path +
                                  "/bin/zephtron --config /dev/null --window --com2 '' --dir " + prefix.path);
  EXPECT_EQ(window.status, 2);
  EXPECT_NE(window.err.find("zephtron: cannot open the window: no desktop to show it on"), std::string::npos)
      << window.err;
  const std::string man = prefix.path + "/share/man/";
  for (const std::string page : {"man1/zephtron.1", "man1/airstation.1", "man1/rttymodem.1", "man5/zephtron.conf.5"}) {
    std::string path = man + page + ".gz";
    struct stat st;
    EXPECT_TRUE(stat(path.c_str(), &st) == 0 && (st.st_mode & 0777) == 0644) << path;
    // man reads the compressed page.
    CommandRun shown = run_command("MANWIDTH=80 man -E UTF-8 -l " + path);
    EXPECT_EQ(shown.status, 0) << path << ": " << shown.err;
    EXPECT_NE(shown.out.find("NAME"), std::string::npos) << path;
  }
  const std::string doc = prefix.path + "/share/doc/zephtron/";
  EXPECT_EQ(file_text(doc + "README.md"), file_text(std::string(ZEPHTRON_SOURCE_DIR) + "/README.md"));

  // The example configuration is the program's sample, and it reads
  // without an error.
  std::string example = doc + "examples/zephtron.conf";
  EXPECT_EQ(file_text(example), sample_config_text());
  std::string config = "--config=" + example;
  char* argv[] = {const_cast<char*>("zephtron"), config.data(), nullptr};
  EXPECT_EQ(parse_host_options(2, argv, {}, prefix.path).error, "");

  // The systemd unit starts the installed program in its own tmux server.
  std::string unit = file_text(doc + "examples/zephtron.service");
  EXPECT_NE(unit.find("ExecStart=/usr/bin/tmux -L zephtron new-session -d -s zephtron -x 80 -y 25 " + prefix.path +
                      "/bin/zephtron "),
            std::string::npos)
      << unit;
}

// The Debian package cpack makes of this build: the programs, the pages and
// the examples under /usr, and the control fields a user's apt reads (the
// window's console font suggested: without it --window cannot start).
TEST(Install, TheDebianPackageHoldsTheProgramsAndSaysWhatTheyNeed) {
  TempDir out("/tmp/zephtron-deb-XXXXXX");
  CommandRun pack = run_command(std::string(ZEPHTRON_CPACK) + " -G DEB --config " + ZEPHTRON_BUILD_DIR +
                                "/CPackConfig.cmake -B " + out.path);
  ASSERT_EQ(pack.status, 0) << pack.out << pack.err;
  const std::string deb = out.path + "/zephtron_" + kVersion + "-1_*.deb";
  CommandRun fields = run_command("dpkg-deb -f " + deb + " Package Section Suggests Depends");
  ASSERT_EQ(fields.status, 0) << fields.err;
  EXPECT_NE(fields.out.find("Package: zephtron\n"), std::string::npos) << fields.out;
  EXPECT_NE(fields.out.find("Section: hamradio\n"), std::string::npos) << fields.out;
  EXPECT_NE(fields.out.find("Suggests: tmux, hamlib-utils, cups-client, console-setup-linux\n"), std::string::npos)
      << fields.out;
  EXPECT_NE(fields.out.find("Depends: "), std::string::npos) << fields.out;
  EXPECT_NE(fields.out.find("libc6"), std::string::npos) << fields.out;  // computed from the programs' libraries

  CommandRun files = run_command("dpkg-deb -c " + deb);
  ASSERT_EQ(files.status, 0) << files.err;
  for (const char* path : {"./usr/bin/zephtron", "./usr/bin/airstation", "./usr/bin/rttymodem",
                           "./usr/lib/zephtron/zephtron-window.so",
                           "./usr/share/man/man1/zephtron.1.gz", "./usr/share/man/man5/zephtron.conf.5.gz",
                           "./usr/share/doc/zephtron/README.md", "./usr/share/doc/zephtron/examples/zephtron.conf",
                           "./usr/share/doc/zephtron/examples/zephtron.service"})
    EXPECT_NE(files.out.find(std::string(" ") + path + "\n"), std::string::npos) << path;
}

}  // namespace
}  // namespace zt
