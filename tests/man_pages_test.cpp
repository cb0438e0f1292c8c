// The manual pages against the programs: every option a tool's --help
// shows has its entry under the page's OPTIONS and every entry there is an
// option the tool shows; every key of the configuration file has its entry
// in zephtron.conf(5) and every entry there is a key the program takes;
// the pages have the usual sections and format without a warning; the
// tools answer --help, -h and --version alike.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "config/host_options.h"
#include "config/version.h"
#include "tests/run_command.h"
#include "tests/temp_dir.h"

namespace zt {
namespace {

const std::string kManDir = std::string(ZEPHTRON_BUILD_DIR) + "/man";
const char* const kTools[] = {"zephtron", "airstation", "rttymodem"};

std::string tool_path(const std::string& tool) { return std::string(ZEPHTRON_TOOLS_DIR) + "/" + tool; }

// The text of a troff line as it reads: font changes, hyphen and spacing
// escapes taken out; a font macro's arguments joined as the macro joins
// them (.BI and the like without blanks, .B and .I with).
std::string troff_text(const std::string& line) {
  std::string body = line, joiner = " ";
  static const std::regex macro(R"(^\.(B|I|BI|IB|BR|RB|IR|RI|SM|SB)(\s+|$))");
  std::smatch m;
  if (std::regex_search(line, m, macro)) {
    body = m.suffix();
    if (m[1].length() == 2) joiner = "";
    std::vector<std::string> args;
    std::string arg;
    bool quoted = false, any = false;
    for (char c : body) {
      if (c == '"') {
        quoted = !quoted;
        any = true;
      } else if (c == ' ' && !quoted) {
        if (any) args.push_back(arg);
        arg.clear();
        any = false;
      } else {
        arg += c;
        any = true;
      }
    }
    if (any) args.push_back(arg);
    body.clear();
    for (size_t i = 0; i < args.size(); ++i) body += (i ? joiner : "") + args[i];
  }
  static const std::regex font(R"(\\f(\[[^\]]*\]|\(..|.))");
  body = std::regex_replace(body, font, "");
  static const std::regex escapes(R"(\\[%&c])");
  body = std::regex_replace(body, escapes, "");
  body = std::regex_replace(body, std::regex(R"(\\-)"), "-");
  return body;
}

// A page's sections and, in each, the tags of its tagged paragraphs (.TP
// and .TQ), as text.
struct ManPage {
  std::string file;
  std::vector<std::string> sections;                       // in order
  std::map<std::string, std::vector<std::string>> tags;    // section -> tags
};

ManPage read_page(const std::string& name) {
  ManPage page;
  page.file = kManDir + "/" + name;
  std::ifstream in(page.file);
  std::string line, section;
  bool tag_next = false;
  while (std::getline(in, line)) {
    if (line.rfind(".SH ", 0) == 0) {
      section = line.substr(4);
      if (section.size() >= 2 && section.front() == '"') section = section.substr(1, section.size() - 2);
      page.sections.push_back(section);
      continue;
    }
    if (line == ".TP" || line == ".TQ") {
      tag_next = true;
      continue;
    }
    if (tag_next) page.tags[section].push_back(troff_text(line));
    tag_next = false;
  }
  return page;
}

// The options a text names: "-x" and "--name" words ("--reverse[=no]"
// names --reverse).
std::set<std::string> options_in(const std::string& text) {
  std::set<std::string> found;
  static const std::regex option(R"((^|[\s\[,|(])(--?[A-Za-z0-9][A-Za-z0-9-]*))");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it)
    found.insert((*it)[2]);
  return found;
}

// The options of a --help text: the first column of its option lines, the
// lines that start with two blanks and a "-" (the description follows two
// or more blanks; continued descriptions start further in).
std::set<std::string> help_options(const std::string& help) {
  std::set<std::string> found;
  std::istringstream in(help);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("  -", 0) != 0) continue;
    size_t gap = line.find("  ", 2);
    for (const auto& o : options_in(line.substr(2, gap == std::string::npos ? std::string::npos : gap - 2)))
      found.insert(o);
  }
  return found;
}

std::set<std::string> page_options(const ManPage& page) {
  std::set<std::string> found;
  for (const auto& tag : page.tags.count("OPTIONS") ? page.tags.at("OPTIONS") : std::vector<std::string>{})
    for (const auto& o : options_in(tag)) found.insert(o);
  return found;
}

TEST(ManPages, EveryOptionOfEachToolsHelpIsInItsPageAndNoOtherOne) {
  for (const std::string tool : kTools) {
    CommandRun help = run_command(tool_path(tool) + " --help");
    ASSERT_EQ(help.status, 0) << tool;
    std::set<std::string> shown = help_options(help.out);
    ASSERT_TRUE(shown.count("--help") && shown.count("--version")) << tool << " --help:\n" << help.out;
    ManPage page = read_page(tool + ".1");
    std::set<std::string> documented = page_options(page);
    ASSERT_FALSE(documented.empty()) << page.file << " has no OPTIONS entries";
    for (const auto& o : shown)
      EXPECT_TRUE(documented.count(o)) << "option " << o << " of '" << tool << " --help' has no entry under OPTIONS in man/"
                                       << tool << ".1";
    for (const auto& o : documented)
      EXPECT_TRUE(shown.count(o)) << "man/" << tool << ".1 documents option " << o << ", which '" << tool
                                  << " --help' does not show";
  }
}

// The keys a configuration line can start with, "drive.C" read as the
// entry's "drive.X".
std::string key_entry(std::string key) {
  if (key.size() == 7 && key.compare(0, 6, "drive.") == 0) key[6] = 'X';
  return key;
}

// Returns whether the program takes `key` in its configuration file (a
// bad value is fine; an unknown key is not).
bool program_takes_key(const std::string& key) {
  TempDir dir("/tmp/zephtron-conf-XXXXXX");
  std::string file = dir.path + "/zephtron.conf";
  std::ofstream(file) << (key == "drive.X" ? "drive.C" : key) << " = x\n";
  std::string config = "--config=" + file;
  char* argv[] = {const_cast<char*>("zephtron"), config.data(), nullptr};
  ParseResult r = parse_host_options(2, argv, {}, dir.path);
  return r.error.find("unknown key") == std::string::npos;
}

TEST(ManPages, EveryKeyOfTheConfigurationFileIsInZephtronConf5AndNoOtherOne) {
  ManPage page = read_page("zephtron.conf.5");
  std::set<std::string> documented;
  static const std::regex key(R"(([A-Za-z][A-Za-z0-9.-]*) =)");
  for (const auto& tag : page.tags["SETTINGS"])
    for (auto it = std::sregex_iterator(tag.begin(), tag.end(), key); it != std::sregex_iterator(); ++it)
      documented.insert(key_entry((*it)[1]));
  ASSERT_FALSE(documented.empty()) << page.file << " has no SETTINGS entries";

  // The keys: those of the sample file and the options that are keys too.
  std::set<std::string> keys;
  std::istringstream sample(sample_config_text());
  static const std::regex sample_key(R"(^#?([a-z][A-Za-z0-9.-]*) =)");
  std::smatch m;
  for (std::string line; std::getline(sample, line);)
    if (std::regex_search(line, m, sample_key)) keys.insert(key_entry(m[1]));
  for (const auto& o : help_options(host_help_text()))
    if (o.rfind("--", 0) == 0 && program_takes_key(o.substr(2))) keys.insert(o.substr(2));
  EXPECT_TRUE(keys.count("call") && keys.count("drive.X")) << sample_config_text();

  for (const auto& k : keys)
    EXPECT_TRUE(documented.count(k)) << "configuration key '" << k << "' has no entry under SETTINGS in man/zephtron.conf.5";
  for (const auto& k : documented)
    EXPECT_TRUE(program_takes_key(k)) << "man/zephtron.conf.5 documents key '" << k << "', which the program does not take";
}

TEST(ManPages, EachPageHasTheUsualSectionsAndFormatsWithoutAWarning) {
  const std::vector<std::string> commands = {"NAME",        "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS",
                                             "EXAMPLES",    "SEE ALSO"};
  const std::vector<std::string> file_format = {"NAME", "SYNOPSIS", "DESCRIPTION", "FILES", "EXAMPLES", "SEE ALSO"};
  struct Page {
    std::string name;
    const std::vector<std::string>& sections;
  } pages[] = {{"zephtron.1", commands},
               {"airstation.1", commands},
               {"rttymodem.1", commands},
               {"zephtron.conf.5", file_format}};
  for (const auto& p : pages) {
    ManPage page = read_page(p.name);
    std::set<std::string> present(page.sections.begin(), page.sections.end());
    for (const auto& s : p.sections) EXPECT_TRUE(present.count(s)) << p.name << " has no " << s << " section";
    EXPECT_EQ(page.sections.front(), "NAME") << p.name;

    std::string file = kManDir + "/" + p.name;
    CommandRun man = run_command("MANWIDTH=80 man --warnings -E UTF-8 -l " + file + " >/dev/null");
    EXPECT_EQ(man.status, 0) << p.name << ": " << man.err;
    EXPECT_EQ(man.err, "") << p.name;
    CommandRun groff = run_command("groff -man -ww -z -Tutf8 " + file);
    EXPECT_EQ(groff.status, 0) << p.name << ": " << groff.err;
    EXPECT_EQ(groff.err, "") << p.name;
    // The page as installed: the version in its footer.
    EXPECT_NE(file_text(file).find(std::string("\"zephtron ") + kVersion + "\""), std::string::npos) << p.name;
  }
}

TEST(ManPages, EachToolAnswersHelpAndVersionOnStandardOutput) {
  for (const std::string tool : kTools) {
    CommandRun help = run_command(tool_path(tool) + " --help");
    EXPECT_EQ(help.status, 0) << tool;
    EXPECT_EQ(help.err, "") << tool;
    EXPECT_EQ(help.out.rfind("Usage: " + tool, 0), 0u) << tool << ":\n" << help.out;
    CommandRun h = run_command(tool_path(tool) + " -h");
    EXPECT_EQ(h.status, 0) << tool;
    EXPECT_EQ(h.out, help.out) << tool << " -h";
    CommandRun version = run_command(tool_path(tool) + " --version");
    EXPECT_EQ(version.status, 0) << tool;
    EXPECT_EQ(version.out, tool + " " + kVersion + "\n");
    EXPECT_EQ(version.err, "") << tool;
    CommandRun bad = run_command(tool_path(tool) + " --no-such-option");
    EXPECT_EQ(bad.status, 2) << tool;
    EXPECT_EQ(bad.out, "") << tool;
    EXPECT_EQ(bad.err.rfind(tool + ": ", 0), 0u) << tool << ": " << bad.err;
  }
}

}  // namespace
}  // namespace zt
