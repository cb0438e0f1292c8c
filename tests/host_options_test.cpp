// The host configuration from command lines and the configuration file.
#include "config/host_options.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "config/version.h"
#include "tests/temp_dir.h"

namespace zt {
namespace {

namespace fs = std::filesystem;

// Fixture that gives each test its own temporary folder and uses it both as the home folder and as
// the current directory handed to the parser. Configuration lookup, "~/" and relative paths
// therefore all end up below m_dir, and the expected strings can be built from it. The environment
// is a plain map, so the variables of the user running the tests do not steer parse().
class HostOptions : public ::testing::Test {
 protected:
  void SetUp() override {
    // Drive and start folders must exist when they are parsed, or the result is an "is not a
    // folder" error. This one call makes both ham and ham/pix.
    fs::create_directories(m_dir + "/ham/pix");
    // No configuration file unless a test writes one.
    m_env = {{"HOME", m_dir}};
  }

  // Builds the argument vector main() would get: the program name first, then the arguments, then
  // a null pointer that the count leaves out. For {"--call", "x"} the parser gets a count of 3 and
  // four pointers. The list is taken by value because the parser wants writable character
  // pointers.
  ParseResult parse(std::vector<std::string> args) {
    args.insert(args.begin(), "zephtron");
    std::vector<char*> argv;
    // The pointers refer into the strings of args, so they are taken after the insert above, which
    // may move the strings. args must not change from here until the parser returns.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return parse_host_options(static_cast<int>(args.size()), argv.data(), m_env, m_dir);
  }
  // Replaces a file that is already there, so a test can rewrite one path between two parses. The
  // stream is a temporary and closes at the end of its statement, so the text is written out
  // before the next parse() opens the file.
  void write_config(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << text;
  }

  TempDir m_tmp{"/tmp/zt-host-XXXXXX"};
  // Must stay below m_tmp: members are initialised in the order they are declared, and this one
  // copies the path of the finished folder.
  std::string m_dir = m_tmp.path;
  // Passed to the parser anew on each parse(), so a test may replace or edit it between two calls.
  std::map<std::string, std::string> m_env;
};

TEST_F(HostOptions, DefaultsWithoutFileOrOptions) {
  ParseResult r = parse({});
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(r.config.call_sign, "");
  EXPECT_EQ(r.config.port(HostPort::kCom1), "/dev/ttyS0");
  EXPECT_EQ(r.config.port(HostPort::kCom2), "air:default");
  EXPECT_EQ(r.config.port(HostPort::kCom3), "");
  EXPECT_EQ(r.config.port(HostPort::kLpt1), "");
  EXPECT_TRUE(r.config.drives.empty());
  EXPECT_EQ(r.config.start_dir, m_dir);
  EXPECT_EQ(r.config_file, "");
  EXPECT_TRUE(r.args.empty());
}

TEST_F(HostOptions, GoodCommandLines) {
  // Mixes the two ways to give a value, "--call w1aw/4" and "--com1=/dev/ttyUSB0", with arguments
  // starting with a slash, which are no host options and come back in r.args in their order.
  ParseResult r = parse({"--call", "w1aw/4", "/snow", "--com1=/dev/ttyUSB0", "--com2", "air:band20", "--lpt1",
                         "|lp -d shack", "--lpt2=printed.txt", "--drive", "c=ham", "--drive=D=" + m_dir + "/ham/pix/",
                         "--dir", "ham", "/COMP"});
  ASSERT_EQ(r.error, "");
  // Call signs are turned to upper case, and so are drive letters: "c=ham" below is found under
  // 'C'.
  EXPECT_EQ(r.config.call_sign, "W1AW/4");
  EXPECT_EQ(r.config.port(HostPort::kCom1), "/dev/ttyUSB0");
  EXPECT_EQ(r.config.port(HostPort::kCom2), "air:band20");
  EXPECT_EQ(r.config.port(HostPort::kLpt1), "|lp -d shack");
  // A printer file keeps the relative name it was given, while the folders below are made absolute
  // from the current directory: "ham" becomes m_dir + "/ham". A slash at the end of a folder is
  // dropped, as drive D shows.
  EXPECT_EQ(r.config.port(HostPort::kLpt2), "printed.txt");
  EXPECT_EQ(r.config.drives.at('C'), m_dir + "/ham");
  EXPECT_EQ(r.config.drives.at('D'), m_dir + "/ham/pix");
  EXPECT_EQ(r.config.start_dir, m_dir + "/ham");
  EXPECT_EQ(r.args, (std::vector<std::string>{"/snow", "/COMP"}));

  // An empty target turns a default port off; "--" passes what follows.
  r = parse({"--com2=", "--", "--call", "x"});
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.config.port(HostPort::kCom2), "");
  // Without the "--" these two words would set the call sign to X; after it they are ordinary
  // arguments, and the "--" itself is not passed on.
  EXPECT_EQ(r.args, (std::vector<std::string>{"--call", "x"}));
}

TEST_F(HostOptions, BadCommandLinesGiveOneClearLine) {
  struct Case {
    std::vector<std::string> args;
    // The complete expected line, without a newline at the end. The word MISSING in it stands for
    // a path that is known only at run time, because the table cannot name the temporary folder as
    // a fixed string.
    std::string error;
  } cases[] = {
      {{"--call", "W1AW-4"},
       "zephtron: --call: bad call sign 'W1AW-4': use 1 to 12 letters, digits or '/'"},
      {{"--call=ABCDEFGHIJKLM"},
       "zephtron: --call: bad call sign 'ABCDEFGHIJKLM': use 1 to 12 letters, digits or '/'"},
      {{"--call="}, "zephtron: --call: bad call sign '': use 1 to 12 letters, digits or '/'"},
      {{"--frob"}, "zephtron: unknown option '--frob' (try --help)"},
      {{"/snow", "--com4", "/dev/ttyS3"}, "zephtron: unknown option '--com4' (try --help)"},
      {{"--call"}, "zephtron: option '--call' needs a value"},
      {{"--drive"}, "zephtron: option '--drive' needs a value"},
      {{"--version=2"}, "zephtron: option '--version' takes no value"},
      {{"--drive", "C"}, "zephtron: --drive: bad drive 'C': use X=FOLDER with a letter A to Z"},
      {{"--drive", "1=/tmp"}, "zephtron: --drive: bad drive '1=/tmp': use X=FOLDER with a letter A to Z"},
      {{"--drive", "C=nowhere"}, "zephtron: --drive: drive C: folder 'nowhere' is not a folder"},
      {{"--dir", "nowhere"}, "zephtron: --dir: start directory 'nowhere' is not a folder"},
      {{"--lpt1", "air:x"}, "zephtron: --lpt1: bad device 'air:x' for lpt1: air channels are for COM ports only"},
      {{"--com3", "air:"}, "zephtron: --com3: bad device 'air:' for com3: the air channel needs a name"},
      {{"--lpt2", "| "}, "zephtron: --lpt2: bad device '| ' for lpt2: the command is missing"},
      {{"--config", "missing.conf"},
       "zephtron: cannot read config file '" + std::string("MISSING") + "': No such file or directory"},
      // The first error is the one shown.
      {{"--frob", "--call"}, "zephtron: unknown option '--frob' (try --help)"},
      // What the line quotes stays one printable line: control characters
      // (a newline, an escape sequence for the terminal) are shown escaped.
      {{"--fr\nob"}, "zephtron: unknown option '--fr\\nob' (try --help)"},
      {{"--call", "W1\x1B[2JAW\t"},
       "zephtron: --call: bad call sign 'W1\\x1B[2JAW\\t': use 1 to 12 letters, digits or '/'"},
  };
  for (auto& c : cases) {
    std::string expected = c.error;
    // Puts the absolute path in place of the 7 letters of MISSING, so "--config missing.conf" is
    // expected to report m_dir + "/missing.conf". The search minds upper and lower case, so
    // messages that say "is missing" are left as they are.
    if (size_t at = expected.find("MISSING"); at != std::string::npos)
      expected.replace(at, 7, m_dir + "/missing.conf");
    EXPECT_EQ(parse(c.args).error, expected) << c.args[0];
  }
}

TEST_F(HostOptions, HelpAndVersionWinOverEverythingElse) {
  // The unknown option comes before --help here, and the bad call sign comes after --version
  // below. Neither leaves an error, so the order on the command line does not matter for these
  // two.
  ParseResult r = parse({"--frob", "--help"});
  EXPECT_TRUE(r.help);
  EXPECT_EQ(r.error, "");
  r = parse({"--version", "--call", "bad!"});
  EXPECT_TRUE(r.version);
  EXPECT_EQ(r.error, "");
  // -h is help wherever it stands, but after "--" it is the program's own.
  for (const auto& args : std::vector<std::vector<std::string>>{{"-h"}, {"/snow", "-h", "--call", "bad!"}})
    EXPECT_TRUE(parse(args).help) << args[0];
  r = parse({"--", "-h"});
  EXPECT_FALSE(r.help);
  EXPECT_EQ(r.args, (std::vector<std::string>{"-h"}));
  EXPECT_EQ(host_version_text(), std::string("zephtron ") + kVersion + "\n");
  std::string help = host_help_text();
  // A plain search for the name in the help text: it shows that the option is mentioned, not that
  // its description is right. An option added to the parser needs its own entry here to be
  // covered.
  for (const char* opt : {"--call", "--com1", "--com3", "--lpt1", "--lpt3", "--drive", "--dir", "--config", "--mark",
                          "--shift", "--reverse", "--ptt", "--tuning-span", "--eight-bit-alt", "--help", "--version"})
    EXPECT_NE(help.find(opt), std::string::npos) << opt;
}

// Runs the program with a command line; returns its exit status and what
// it wrote on stdout and stderr.
struct ProgramRun {
  // The program's exit status, or -1 when the shell did not end by a normal exit, for example
  // because a signal ended it.
  int status;
  std::string out, err;
};
// args is pasted into a shell command without quoting, so the shell splits it into words and a
// caller has to quote special characters itself. The two output files lie in dir and are
// overwritten by the next run with the same folder.
ProgramRun run_program(const std::string& dir, const std::string& args) {
  std::string out = dir + "/out.txt", err = dir + "/err.txt";
  // system() waits for the command to end, so both files are complete when they are read below.
  // Standard input comes from /dev/null, so the program cannot sit waiting for a key at the
  // terminal that runs the tests.
  int rc = std::system((std::string(ZEPHTRON_BINARY) + " " + args + " >" + out + " 2>" + err + " </dev/null").c_str());
  return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, file_text(out), file_text(err)};
}

TEST_F(HostOptions, TheProgramSaysABadOptionInOneLineAndExitsWithStatus2) {
  ProgramRun r = run_program(m_dir, "--frob");
  EXPECT_EQ(r.status, 2);
  // The parser's error has no newline; the program adds it when it prints the line. The message
  // goes to stderr and stdout stays empty, while the version text further down does the reverse
  // and exits with 0.
  EXPECT_EQ(r.err, "zephtron: unknown option '--frob' (try --help)\n");
  EXPECT_EQ(r.out, "");
  r = run_program(m_dir, "--call W1@AW");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "zephtron: --call: bad call sign 'W1@AW': use 1 to 12 letters, digits or '/'\n");
  r = run_program(m_dir, "--version");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, std::string("zephtron ") + kVersion + "\n");
  EXPECT_EQ(r.err, "");
}

TEST(HostOptionsHint, TheCallSignHintFitsRow17AndNamesTheOption) {
  std::string hint = kCallSignHint;
  // The hint has to fit one screen row, hence at most 80 characters; a longer wording fails here.
  EXPECT_LE(hint.size(), 80u);
  EXPECT_NE(hint.find("--call"), std::string::npos);
  EXPECT_NE(hint.find("zephtron.conf"), std::string::npos);
}

TEST_F(HostOptions, FileIsFoundByEnvironmentAndOptionsWinOverIt) {
  // One text for the three places, with the liberties a file may take: a comment, an empty line, a
  // key in capitals, a lower-case drive letter, and spaces before the key and around the value.
  // Spaces inside a value stay, as in "|cat >> printed.txt".
  const std::string text =
      "# the station\n"
      "call = dl1abc\n"
      "  COM1 =  /dev/ttyUSB1  \n"
      "lpt1 = |cat >> printed.txt\n"
      "lpt2 = ~/printed.txt\n"
      "drive.c = ~/ham\n"
      "\n"
      "dir = ~/ham/pix\n";
  // Rows go from the weakest place to the strongest. Each one adds a variable and keeps those
  // before it, so $XDG_CONFIG_HOME has to win over $HOME, and $ZEPHTRON_CONFIG over both.
  struct Where {
    std::map<std::string, std::string> env;
    std::string file;
  } wheres[] = {
      {{{"HOME", m_dir}}, m_dir + "/.config/zephtron/zephtron.conf"},
      {{{"HOME", m_dir}, {"XDG_CONFIG_HOME", m_dir + "/xdg"}}, m_dir + "/xdg/zephtron/zephtron.conf"},
      {{{"HOME", m_dir}, {"XDG_CONFIG_HOME", m_dir + "/xdg"}, {"ZEPHTRON_CONFIG", m_dir + "/z.conf"}},
       m_dir + "/z.conf"},
  };
  for (const auto& w : wheres) {
    write_config(w.file, text);
    m_env = w.env;
    ParseResult r = parse({});
    ASSERT_EQ(r.error, "") << w.file;
    EXPECT_EQ(r.config_file, w.file);
    EXPECT_EQ(r.config.call_sign, "DL1ABC");
    EXPECT_EQ(r.config.port(HostPort::kCom1), "/dev/ttyUSB1");
    EXPECT_EQ(r.config.port(HostPort::kCom2), "air:default");  // default kept
    EXPECT_EQ(r.config.port(HostPort::kLpt1), "|cat >> printed.txt");
    EXPECT_EQ(r.config.port(HostPort::kLpt2), m_dir + "/printed.txt");  // "~/" is the home folder
    EXPECT_EQ(r.config.drives.at('C'), m_dir + "/ham");
    EXPECT_EQ(r.config.start_dir, m_dir + "/ham/pix");
    // Leaves just one configuration file on disk per round. If the lookup fell back to an earlier
    // place, it would find nothing there instead of the same text, and the checks above would
    // fail.
    fs::remove(w.file);
  }

  write_config(m_dir + "/z.conf", text);
  m_env = {{"HOME", m_dir}, {"ZEPHTRON_CONFIG", m_dir + "/z.conf"}};
  // Options replace the file's settings key by key: the call sign, COM1 and the start folder come
  // from the command line, while LPT1 is still the one from the file.
  ParseResult r = parse({"--call=K1ABC", "--com1", "/dev/ttyACM0", "--dir=" + m_dir, "/snow"});
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.config.call_sign, "K1ABC");
  EXPECT_EQ(r.config.port(HostPort::kCom1), "/dev/ttyACM0");
  EXPECT_EQ(r.config.port(HostPort::kLpt1), "|cat >> printed.txt");
  EXPECT_EQ(r.config.start_dir, m_dir);
  EXPECT_EQ(r.args, (std::vector<std::string>{"/snow"}));

  // --config names another file; a missing default file is no error.
  write_config(m_dir + "/other.conf", "call = G4XYZ\n");
  r = parse({"--config", "other.conf"});
  // The variable still names z.conf with DL1ABC, so G4XYZ can only come from the file given by
  // --config. Its relative name is looked up from the current directory, m_dir.
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.config.call_sign, "G4XYZ");
  // The folder "none" does not exist. This is a default place and no file the user named, so it
  // counts as having no configuration.
  m_env = {{"HOME", m_dir}, {"XDG_CONFIG_HOME", m_dir + "/none"}};
  EXPECT_EQ(parse({}).error, "");
}

// A file the user names, by --config or by $ZEPHTRON_CONFIG, must be there:
// a typing error in either is said, not taken as no file.
TEST_F(HostOptions, ANamedFileThatIsMissingIsAnError) {
  const std::string missing = "zephtron: cannot read config file '" + m_dir + "/none.conf': No such file or directory";
  EXPECT_EQ(parse({"--config", "none.conf"}).error, missing);
  m_env = {{"HOME", m_dir}, {"ZEPHTRON_CONFIG", m_dir + "/none.conf"}};
  EXPECT_EQ(parse({}).error, missing);
  m_env["ZEPHTRON_CONFIG"] = "none.conf";  // relative: from the current directory
  EXPECT_EQ(parse({}).error, missing);
  m_env["ZEPHTRON_CONFIG"] = "";  // set but empty: as if unset
  EXPECT_EQ(parse({}).error, "");
  write_config(m_dir + "/z.conf", "call = G4XYZ\n");
  // The variable names a missing file, an error on its own as shown above. With --config given
  // that file is not asked for, so no error comes up.
  m_env["ZEPHTRON_CONFIG"] = m_dir + "/none.conf";
  ParseResult r = parse({"--config", "z.conf"});  // --config wins over the variable
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(r.config.call_sign, "G4XYZ");
}

TEST_F(HostOptions, BadFileLinesNameFileAndLine) {
  struct Case {
    const char* text;
    std::string error;
  } cases[] = {
      {"call = W1AW\nfrequency = 14085\n", ":2: unknown key 'frequency'"},
      {"# comment\ncall W1AW\n", ":2: expected 'key = value'"},
      {"call = W1@AW\n", ":1: bad call sign 'W1@AW': use 1 to 12 letters, digits or '/'"},
      {"drive.C = ~/nowhere\n", ":1: drive C: folder '" + m_dir + "/nowhere' is not a folder"},
      {"drive = C=/tmp\n", ":1: unknown key 'drive' (use drive.X = FOLDER)"},
      {"\n\nlpt3 = air:x\n", ":3: bad device 'air:x' for lpt3: air channels are for COM ports only"},
  };
  const std::string path = m_dir + "/bad.conf";
  m_env["ZEPHTRON_CONFIG"] = path;
  for (const auto& c : cases) {
    write_config(path, c.text);
    EXPECT_EQ(parse({}).error, "zephtron: " + path + c.error) << c.text;
  }
}

// The sample must be usable as it stands and must name the target of every entry in the default
// table, so a changed default that is not carried over to the sample fails here.
TEST_F(HostOptions, SampleFileParsesAndFollowsTheDefaultTable) {
  std::string sample = sample_config_text();
  for (const auto& d : kDefaultDeviceMap) EXPECT_NE(sample.find(d.target), std::string::npos) << d.target;
  const std::string path = m_dir + "/sample.conf";
  write_config(path, sample);
  m_env["ZEPHTRON_CONFIG"] = path;
  ParseResult r = parse({});
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.config.call_sign, "N0CALL");
  // Set by the sample itself: without a file LPT1 has no target.
  EXPECT_EQ(r.config.port(HostPort::kLpt1), "|lp");
}

TEST_F(HostOptions, SoundCardSettingsFromTheFileAndTheCommandLine) {
  ParseResult r = parse({});
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.config.modem.mark_hz, 2125);
  EXPECT_EQ(r.config.modem.shift_hz, 170);
  EXPECT_FALSE(r.config.modem.reverse);
  EXPECT_EQ(r.config.modem.ptt.kind, PushToTalkConfig::Kind::kNone);
  EXPECT_EQ(r.config.modem.tuning_low_hz, 300);
  EXPECT_EQ(r.config.modem.tuning_high_hz, 3000);

  // Uses the device kinds with commas and colons in their values. In "audio:plughw:1,0" what
  // follows the first colon is the device name, comma included; in "wav:" the comma separates the
  // received file from the sent one.
  write_config(m_dir + "/z.conf",
               "tuning-span = 1000-2600\n"
               "com2 = wav:~/rx.wav,out/tx.wav\n"
               "com1 = audio:plughw:1,0\n"
               "mark = 1275\n"
               "shift = 850\n"
               "reverse = yes\n"
               "ptt = hamlib:3073:/dev/ttyUSB0@19200\n");
  m_env["ZEPHTRON_CONFIG"] = m_dir + "/z.conf";
  r = parse({});
  ASSERT_EQ(r.error, "");
  // Files are absolute: "~/" is the home folder, others the current one.
  EXPECT_EQ(r.config.port(HostPort::kCom2), "wav:" + m_dir + "/rx.wav," + m_dir + "/out/tx.wav");
  EXPECT_EQ(r.config.port(HostPort::kCom1), "audio:plughw:1,0");
  EXPECT_EQ(r.config.modem.mark_hz, 1275);
  EXPECT_EQ(r.config.modem.shift_hz, 850);
  EXPECT_TRUE(r.config.modem.reverse);
  // The hamlib form reads MODEL:DEVICE@SPEED, so 3073 is the model and 19200 the speed. Fields not
  // named in the initialiser keep their defaults.
  EXPECT_EQ(r.config.modem.ptt, (PushToTalkConfig{.kind = PushToTalkConfig::Kind::kHamlib,
                                                  .device = "/dev/ttyUSB0", .model = 3073, .speed = 19200}));
  EXPECT_EQ(r.config.modem.tuning_low_hz, 1000);
  EXPECT_EQ(r.config.modem.tuning_high_hz, 2600);
  r = parse({"--tuning-span", "1800.5-2500"});  // the option wins
  // Frequencies may have a fraction. 1800.5 has an exact binary value, so comparing for equality
  // is sound here, as it is for 2125.5 below.
  EXPECT_EQ(r.config.modem.tuning_low_hz, 1800.5);
  EXPECT_EQ(r.config.modem.tuning_high_hz, 2500);

  // z.conf is still in force, so these options have to override a value the file sets;
  // "--reverse=no" takes back its "reverse = yes".
  r = parse({"--mark=2125.5", "--shift", "170", "--reverse=no", "--ptt", "rts:/dev/ttyS1", "--com2", "wav:in.wav"});
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.config.modem.mark_hz, 2125.5);
  EXPECT_FALSE(r.config.modem.reverse);
  EXPECT_EQ(r.config.modem.ptt,
            (PushToTalkConfig{.kind = PushToTalkConfig::Kind::kRts, .device = "/dev/ttyS1"}));
  EXPECT_EQ(r.config.port(HostPort::kCom2), "wav:" + m_dir + "/in.wav");
  EXPECT_TRUE(parse({"--reverse"}).config.modem.reverse);

  struct PttCase {
    std::string text;
    PushToTalkConfig want;
  } ptts[] = {
      {"none", {}},
      {"DTR:/dev/ttyUSB1", {.kind = PushToTalkConfig::Kind::kDtr, .device = "/dev/ttyUSB1"}},
      {"hamlib:1:dummy", {.kind = PushToTalkConfig::Kind::kHamlib, .device = "dummy", .model = 1}},
      {"rigctld", {.kind = PushToTalkConfig::Kind::kRigctld}},
      {"rigctld:4600", {.kind = PushToTalkConfig::Kind::kRigctld, .port = 4600}},
  };
  // The file still asks for hamlib with model 3073. An option replaces that setting as a whole:
  // "rigctld" is expected with its kind alone set, and "none" gives a default configuration. The
  // kind is read without regard to case, as "DTR:" shows.
  for (const auto& c : ptts) EXPECT_EQ(parse({"--ptt", c.text}).config.modem.ptt, c.want) << c.text;
}

TEST_F(HostOptions, EightBitAltIsOffUnlessSet) {
  EXPECT_FALSE(parse({}).config.eight_bit_alt);
  write_config(m_dir + "/z.conf", "eight-bit-alt = Yes\n");
  m_env["ZEPHTRON_CONFIG"] = m_dir + "/z.conf";
  EXPECT_TRUE(parse({}).config.eight_bit_alt);
  EXPECT_FALSE(parse({"--eight-bit-alt=no"}).config.eight_bit_alt);  // the option wins
  // Without this the file's "Yes" would still apply, and the bare option below would prove
  // nothing.
  m_env.erase("ZEPHTRON_CONFIG");
  EXPECT_TRUE(parse({"--eight-bit-alt"}).config.eight_bit_alt);
  EXPECT_EQ(parse({"--eight-bit-alt=8"}).error, "zephtron: --eight-bit-alt: bad eight-bit-alt '8': use yes or no");
}

TEST_F(HostOptions, TheClockIsLocalUnlessTimeIsUtcOrUtcIsGiven) {
  EXPECT_FALSE(parse({}).config.utc);
  write_config(m_dir + "/z.conf", "time = UTC\n");
  m_env["ZEPHTRON_CONFIG"] = m_dir + "/z.conf";
  EXPECT_TRUE(parse({}).config.utc);
  write_config(m_dir + "/z.conf", "time = local\n");
  EXPECT_FALSE(parse({}).config.utc);
  // The file says "time = local" at this point, so the result comes from the option.
  EXPECT_TRUE(parse({"--utc"}).config.utc);  // the option wins
  write_config(m_dir + "/z.conf", "time = gmt\n");
  EXPECT_EQ(parse({}).error, "zephtron: " + m_dir + "/z.conf:1: bad time 'gmt': use utc or local");
  write_config(m_dir + "/z.conf", "utc = yes\n");  // an option, no key of the file
  EXPECT_NE(parse({}).error.find("unknown key 'utc'"), std::string::npos);
  // The file now holds a line that is refused, so it is taken out of play and the error below can
  // only come from the option.
  m_env.erase("ZEPHTRON_CONFIG");
  EXPECT_EQ(parse({"--utc=yes"}).error, "zephtron: option '--utc' takes no value");
}

TEST_F(HostOptions, BadSoundCardSettingsGiveOneClearLine) {
  // Starts with the quote that closes the user's text, so the rows below leave theirs open: "'vox"
  // plus this gives "'vox': use none, ...". The span text next to it starts after that quote.
  const std::string ptt_usage =
      "': use none, rts:DEVICE, dtr:DEVICE, hamlib:MODEL:DEVICE[@SPEED] or rigctld[:PORT]";
  const std::string span_usage = ": use LOW-HIGH in Hz within 300-3000, at least 200 Hz wide";
  // Expected lines without the leading "zephtron: ", which the loop adds. The row with mark 400
  // also has no option name, because the fault lies in three settings taken together. The span
  // rows break one limit each: too low, too high, 150 Hz wide, and the wrong way round.
  struct Case {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"--mark", "299"}, "--mark: bad mark frequency '299': use 300 to 3000 (Hz)"},
      {{"--mark", "2125Hz"}, "--mark: bad mark frequency '2125Hz': use 300 to 3000 (Hz)"},
      {{"--shift", "300"}, "--shift: bad shift '300': use 170, 200, 425 or 850 (Hz)"},
      {{"--reverse=maybe"}, "--reverse: bad reverse 'maybe': use yes or no"},
      // --mark names the mark tone either way: reversed, space lies below it.
      {{"--mark", "400", "--shift", "425", "--reverse"},
       "mark 400 Hz with reverse and shift 425 Hz puts space at -25 Hz: use a mark of at least 525"},
      {{"--tuning-span", "2000"}, "--tuning-span: bad tuning span '2000'" + span_usage},
      {{"--tuning-span", "200-3000"}, "--tuning-span: bad tuning span '200-3000'" + span_usage},
      {{"--tuning-span", "1000-3001"}, "--tuning-span: bad tuning span '1000-3001'" + span_usage},
      {{"--tuning-span", "2000-2150"}, "--tuning-span: bad tuning span '2000-2150'" + span_usage},
      {{"--tuning-span", "2600-1000"}, "--tuning-span: bad tuning span '2600-1000'" + span_usage},
      {{"--ptt", "vox"}, "--ptt: bad push-to-talk 'vox" + ptt_usage},
      {{"--ptt", "rts:"}, "--ptt: bad push-to-talk 'rts:" + ptt_usage},
      {{"--ptt", "hamlib:x:/dev/ttyS0"}, "--ptt: bad push-to-talk 'hamlib:x:/dev/ttyS0" + ptt_usage},
      {{"--ptt", "hamlib:3073"}, "--ptt: bad push-to-talk 'hamlib:3073" + ptt_usage},
      {{"--ptt", "hamlib:3073:/dev/ttyS0@fast"}, "--ptt: bad push-to-talk 'hamlib:3073:/dev/ttyS0@fast" + ptt_usage},
      {{"--ptt", "rigctld:70000"}, "--ptt: bad push-to-talk 'rigctld:70000" + ptt_usage},
      {{"--com2", "audio:"},
       "--com2: bad device 'audio:' for com2: the sound device is missing (e.g. audio:default)"},
      {{"--com2", "wav:,out.wav"},
       "--com2: bad device 'wav:,out.wav' for com2: the received sound file is missing (wav:IN.wav[,OUT.wav])"},
      {{"--lpt1", "wav:in.wav"}, "--lpt1: bad device 'wav:in.wav' for lpt1: sound files are for COM ports only"},
      {{"--lpt2", "audio:default"},
       "--lpt2: bad device 'audio:default' for lpt2: sound devices are for COM ports only"},
  };
  for (const auto& c : cases) EXPECT_EQ(parse(c.args).error, "zephtron: " + c.error) << c.args[0];
  // The lowest mark accepted for this shift: reversed, space lies at 525 - 425 = 100 Hz. With a
  // mark of 400 it would be -25 Hz, as refused above.
  EXPECT_EQ(parse({"--mark", "525", "--shift", "425", "--reverse"}).error, "");
  // In the file, "reverse =" with no value is no choice.
  write_config(m_dir + "/bad.conf", "reverse =\n");
  m_env["ZEPHTRON_CONFIG"] = m_dir + "/bad.conf";
  EXPECT_EQ(parse({}).error, "zephtron: " + m_dir + "/bad.conf:1: bad reverse '': use yes or no");
}

// A terminal unit on the network: rfc2217:// or tcp://, IPv4, IPv6 in
// brackets or a host name, and a port; from the file and the command line.
TEST_F(HostOptions, NetworkTargets) {
  // Covers both ends of the port range, 1 and 65535, and an IPv6 address with an interface name
  // after the percent sign.
  for (const char* good : {"rfc2217://192.168.1.20:7000", "tcp://[::1]:4001", "rfc2217://[fe80::1%eth0]:2217",
                           "tcp://remote-site.example.org:65535", "rfc2217://localhost:1"}) {
    ParseResult r = parse({"--com1", good});
    EXPECT_EQ(r.error, "") << good;
    // The target is checked but kept exactly as written, brackets included.
    EXPECT_EQ(r.config.port(HostPort::kCom1), good);
  }
  write_config(m_dir + "/net.conf", "com2 = rfc2217://shack:7000\n");
  m_env["ZEPHTRON_CONFIG"] = m_dir + "/net.conf";
  EXPECT_EQ(parse({}).config.port(HostPort::kCom2), "rfc2217://shack:7000");
  m_env.erase("ZEPHTRON_CONFIG");

  // Holds the value and the reason at the end of the message; the loop builds the rest, which
  // repeats the value. An IPv6 address needs brackets because in "::1:7000" nothing tells the
  // port's colon from those of the address.
  struct Case {
    std::string value, why;
  } cases[] = {
      {"rfc2217://shack", "the port is missing (rfc2217://HOST:PORT)"},
      {"tcp://:7000", "the host is missing (tcp://HOST:PORT)"},
      {"tcp://shack:0", "bad port '0' (1 to 65535)"},
      {"tcp://shack:65536", "bad port '65536' (1 to 65535)"},
      {"tcp://shack:telnet", "bad port 'telnet' (1 to 65535)"},
      {"rfc2217://shack:7000/ttyS0", "bad port '7000/ttyS0' (1 to 65535)"},
      {"rfc2217://::1:7000", "an IPv6 address goes in brackets ([::1]:PORT)"},
      {"rfc2217://[::1:7000", "the IPv6 address has no closing bracket"},
      {"rfc2217://[::g]:7000", "bad IPv6 address '::g'"},
      {"rfc2217://[::1]7000", "the port is missing (rfc2217://HOST:PORT)"},
      {"tcp://sh ack:7000", "bad host 'sh ack'"},
      {"tcp://user@shack:7000", "bad host 'user@shack'"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(parse({"--com3", c.value}).error, "zephtron: --com3: bad device '" + c.value + "' for com3: " + c.why);
  EXPECT_EQ(parse({"--lpt1", "tcp://printer:9100"}).error,
            "zephtron: --lpt1: bad device 'tcp://printer:9100' for lpt1: network ports are for COM ports only");
}

// The display and the speaker: ui / --window, font, speaker, each from the
// file and from the command line, and what is refused.
TEST_F(HostOptions, DisplayAndSpeakerSettings) {
  using K = SpeakerChoice::Kind;
  ParseResult r = parse({});
  EXPECT_FALSE(r.config.display.window);
  // speaker_for() settles which speaker is used when none was chosen: the bell in the terminal
  // here, and sound in the window further down.
  EXPECT_EQ(speaker_for(r.config.display).kind, K::kBell);

  // Written to the default place below $HOME, which the fixture already sets, so the environment
  // needs no change in this test.
  write_config(m_dir + "/.config/zephtron/zephtron.conf", "ui = window\nfont = ~/fonts/vga.psf\nspeaker = wav:t.wav\n");
  r = parse({});
  // Neither the font nor the sound file exists, and there is still no error: parsing makes their
  // paths absolute and does not look for the files.
  ASSERT_EQ(r.error, "");
  EXPECT_TRUE(r.config.display.window);
  EXPECT_EQ(r.config.display.font, m_dir + "/fonts/vga.psf");
  EXPECT_EQ(r.config.display.speaker, (SpeakerChoice{K::kWav, "", m_dir + "/t.wav"}));

  write_config(m_dir + "/.config/zephtron/zephtron.conf", "ui = window\n");
  EXPECT_EQ(speaker_for(parse({}).config.display).kind, K::kAudio);  // the window's default
  // The file still says "ui = window"; the option turns the window off again.
  EXPECT_FALSE(parse({"--window=no"}).config.display.window);
  r = parse({"--speaker", "audio:plughw:1,0", "--font", "/f.psf.gz"});
  EXPECT_EQ(r.config.display.speaker, (SpeakerChoice{K::kAudio, "plughw:1,0", ""}));
  EXPECT_EQ(r.config.display.font, "/f.psf.gz");
  EXPECT_EQ(parse({"--speaker=off"}).config.display.speaker.kind, K::kOff);
  EXPECT_EQ(parse({"--speaker=bell"}).config.display.speaker.kind, K::kBell);

  struct Bad {
    std::vector<std::string> args;
    std::string error;
  } bad[] = {
      {{"--speaker", "loud"}, "zephtron: --speaker: bad speaker 'loud': use bell, audio, audio:DEVICE, wav:FILE or off"},
      {{"--speaker", "wav:"}, "zephtron: --speaker: bad speaker 'wav:': the file is missing (e.g. wav:tones.wav)"},
      {{"--speaker", "audio:"},
       "zephtron: --speaker: bad speaker 'audio:': the sound device is missing (e.g. audio:default)"},
      {{"--window=maybe"}, "zephtron: --window: bad window 'maybe': use yes or no"},
      {{"--font"}, "zephtron: option '--font' needs a value"},
  };
  // The file left from above is valid, so each error comes from the option in the row.
  for (const Bad& b : bad) EXPECT_EQ(parse(b.args).error, b.error);
  write_config(m_dir + "/.config/zephtron/zephtron.conf", "ui = pane\n");
  // Looks for part of the message only, because the line begins with the path of the file and the
  // line number.
  EXPECT_NE(parse({}).error.find("bad ui 'pane': use terminal or window"), std::string::npos);
}

}  // namespace
}  // namespace zt
