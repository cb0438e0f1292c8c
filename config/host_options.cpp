// Parsing of the host configuration: the file of `key = value` lines and
// the command-line options that override it.
#include "config/host_options.h"

#include "config/net_target.h"
#include "config/version.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>

namespace zt {

namespace {

// Builds the host configuration in layers: the built-in devices, then the configuration file, then
// the command-line options, so a later layer replaces what an earlier one set. parse first sorts
// the arguments into pairs of name and value, because --help, --version and --config must be known
// before a file is read. File lines and options then both go through Parser::set, which checks a
// value and stores it in the one ParseResult that the parser holds. Errors travel as texts, empty
// meaning success; the first one ends the parse, and parse_host_options makes it printable.
constexpr const char* kProgram = "zephtron";

// Where a setting came from, for the error line.
struct Origin {
  std::string file;  // empty for the command line
  // Read as a number from 1, since read_file raises it before it looks at each line.
  int line = 0;
  std::string prefix() const {
    std::string p = std::string(kProgram) + ": ";
    if (!file.empty()) p += file + ":" + std::to_string(line) + ": ";
    return p;
  }
};

// Strips "\r" as well, so a file with CR LF line ends reads like one with LF. A text of blanks
// only returns early, because substr with npos as its start would throw.
std::string trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

// The cast to unsigned char matters: tolower is undefined for a negative char other than EOF,
// which a byte from 0x80 up is where char is signed.
std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Follows symbolic links, as stat does, so a link to a folder counts as one. A failed stat, for a
// missing path or one that cannot be reached, gives false.
bool is_directory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Returns `path` made absolute against `base`, without a trailing slash.
std::string absolute(const std::string& path, const std::string& base) {
  // The slash is left out when base is "/" alone, so "ham" becomes "/ham" and not "//ham". An
  // empty path comes out as base itself, so callers that must refuse an empty value have to test
  // for it themselves. The loop below stops at one character to keep the root "/".
  std::string p = !path.empty() && path[0] == '/' ? path : base + (base.size() > 1 ? "/" : "") + path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

// The state one parse works on.
class Parser {
 public:
  Parser(const std::map<std::string, std::string>& env, std::string cwd) : m_env(env), m_cwd(std::move(cwd)) {}

  // Each applies one setting; returns an error text (without the prefix)
  // or an empty string.
  std::string set(const std::string& key, const std::string& value, bool from_file) {
    if (key == "call") return set_call(value);
    // The index in kHostPortKeys is also the index in config().ports, so the two must keep the
    // same order.
    for (int i = 0; i < kHostPortCount; ++i)
      if (key == kHostPortKeys[static_cast<size_t>(i)]) return set_port(i, expand(value, from_file), from_file);
    if (key == "dir") return set_dir(expand(value, from_file));
    if (key == "drive") return set_drive_pair(value, from_file);
    if (is_modem_key(key)) return set_modem_option(config().modem, key, value, !from_file);
    // In the file "window" is refused here and falls through to the unknown-key error; there the
    // front end is chosen with "ui". The value goes in unexpanded, with the home folder beside it,
    // because only some display values are files.
    if (is_display_key(key) && (key != "window" || !from_file))
      return set_display_option(config().display, key, value, !from_file, m_cwd, home_in(from_file));
    if (key == "eight-bit-alt") {
      if (read_yes_no(value, !from_file, config().eight_bit_alt)) return "";
      return "bad eight-bit-alt '" + value + "': use yes or no";
    }
    if (key == "time") {
      // The clock the program reads: the host's local time or UTC.
      std::string v = lower(value);
      if (v != "utc" && v != "local") return "bad time '" + value + "': use utc or local";
      config().utc = v == "utc";
      return "";
    }
    // Can only switch UTC on. As options are applied after the file, --utc also wins over "time =
    // local" there.
    if (key == "utc" && !from_file) {
      config().utc = true;
      return "";
    }
    // Exactly one character may follow "drive.", so "drive.c" gives the letter 'c' and "drive.cd"
    // ends as an unknown key. read_file has lowered the key by then; set_drive raises the letter
    // again.
    if (key.size() == 7 && key.compare(0, 6, "drive.") == 0) return set_drive(key[6], expand(value, from_file));
    return "unknown key '" + key + "'";
  }

  // Reads the file; returns the error line or an empty string.
  std::string read_file(const std::string& path, bool must_exist) {
    // Applies the lines one by one and stops at the first bad one. Earlier lines have been stored
    // by then, so the configuration is only half filled when an error comes back.
    std::ifstream in(path);
    if (!in) {
      // Only a file that does not exist is excused, and only when it was not named explicitly. A
      // default file that is there but cannot be opened, for lack of permission say, is still an
      // error. errno must be read before any other call can change it.
      if (!must_exist && (errno == ENOENT || errno == ENOTDIR)) return "";
      return std::string(kProgram) + ": cannot read config file '" + path + "': " + std::strerror(errno);
    }
    // Set only once the file is open, so it stays unset when the default file is missing.
    m_result.config_file = path;
    std::string text;
    Origin at{path, 0};
    while (std::getline(in, text)) {
      ++at.line;
      std::string line = trim(text);
      // A '#' counts only as the first character of the trimmed line; further on it is part of the
      // value.
      if (line.empty() || line[0] == '#') continue;
      // Splits at the first '=', so a value may hold more of them.
      size_t eq = line.find('=');
      if (eq == std::string::npos) return at.prefix() + "expected 'key = value'";
      std::string key = lower(trim(line.substr(0, eq)));
      // Caught here because set would take "drive" in its command-line form, X=FOLDER, which is
      // not offered in the file.
      if (key == "drive") return at.prefix() + "unknown key 'drive' (use drive.X = FOLDER)";
      std::string err = set(key, trim(line.substr(eq + 1)), true);
      if (!err.empty()) return at.prefix() + err;
    }
    return "";
  }

  ParseResult& result() { return m_result; }
  HostConfig& config() { return m_result.config; }

 private:
  std::string set_call(const std::string& value) {
    // The sign is raised to capitals before the check and stored that way: "n0call" becomes
    // "N0CALL". An empty value, a blank or a thirteenth character is refused.
    std::string call;
    for (char c : value) call += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    bool ok = !call.empty() && call.size() <= 12;
    for (char c : call) ok = ok && ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/');
    if (!ok) return "bad call sign '" + value + "': use 1 to 12 letters, digits or '/'";
    config().call_sign = call;
    return "";
  }

  std::string set_port(int index, const std::string& value, bool from_file) {
    const char* key = kHostPortKeys[static_cast<size_t>(index)];
    // Relies on the order of kHostPortKeys: the three serial ports at 0 to 2, the printers after
    // them.
    bool serial = index < 3;
    if (value.rfind("air:", 0) == 0) {
      if (!serial) return "bad device '" + value + "' for " + key + ": air channels are for COM ports only";
      if (value.size() == 4) return "bad device '" + value + "' for " + key + ": the air channel needs a name";
    }
    // Blanks after the bar count as no command. File values arrive trimmed, but a quoted option
    // such as "|  " does not.
    if (value == "|" || (value.size() > 1 && value[0] == '|' && trim(value.substr(1)).empty()))
      return "bad device '" + value + "' for " + key + ": the command is missing";
    if (std::string e = check_net_target(value, serial); !e.empty())
      return "bad device '" + value + "' for " + key + ": " + e;
    // A copy, because normalize_sound_target may rewrite its argument while the error text quotes
    // the value given.
    std::string target = value;
    if (std::string e = normalize_sound_target(target, serial, m_cwd, home_in(from_file)); !e.empty())
      return "bad device '" + value + "' for " + key + ": " + e;
    // Stored only after all checks have passed; it replaces the default device or the file's
    // target for this port.
    config().ports[static_cast<size_t>(index)] = target;
    return "";
  }

  std::string set_dir(const std::string& value) {
    std::string dir = absolute(value, m_cwd);
    // The test for an empty value is needed although dir is checked too: absolute turns "" into
    // the current directory, which would pass.
    if (value.empty() || !is_directory(dir)) return "start directory '" + value + "' is not a folder";
    config().start_dir = dir;
    return "";
  }

  // "X=FOLDER" as --drive gives it.
  std::string set_drive_pair(const std::string& value, bool from_file) {
    // Three characters are the least that can hold a letter, the '=' and a folder: "C=/" passes,
    // "C=" does not.
    if (value.size() < 3 || value[1] != '=') return "bad drive '" + value + "': use X=FOLDER with a letter A to Z";
    return set_drive(value[0], expand(value.substr(2), from_file), value);
  }

  // shown is the option's text as typed, quoted in the error for a bad letter or an empty folder.
  // The file's form leaves it empty, and the message is put together from letter and folder
  // instead.
  std::string set_drive(char letter, const std::string& folder, const std::string& shown = {}) {
    char l = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    if (l < 'A' || l > 'Z' || folder.empty())
      return "bad drive '" + (shown.empty() ? std::string(1, letter) + "=" + folder : shown) +
             "': use X=FOLDER with a letter A to Z";
    std::string dir = absolute(folder, m_cwd);
    if (!is_directory(dir)) return std::string("drive ") + l + ": folder '" + folder + "' is not a folder";
    // Keyed by the capital letter, so "drive.c" in the file and "--drive C=..." name the same
    // entry and the later one stands.
    config().drives[l] = dir;
    return "";
  }

  // In the file a leading "~/" stands for the home folder (the shell does
  // that for options): in folders and in device and printer files alike.
  std::string expand(const std::string& value, bool from_file) const {
    // substr(1) keeps the slash: with the home "/home/op", "~/ham" becomes "/home/op/ham". A lone
    // "~" and "~name/..." stay as they are, and so does everything when HOME is unset or empty.
    std::string home = home_in(from_file);
    if (home.empty() || value.rfind("~/", 0) != 0) return value;
    return home + value.substr(1);
  }
  // Returns the home folder "~/" stands for in the file; empty on the
  // command line.
  std::string home_in(bool from_file) const {
    auto home = m_env.find("HOME");
    return from_file && home != m_env.end() ? home->second : std::string();
  }

  // A reference, so the caller's map must outlive the parser.
  const std::map<std::string, std::string>& m_env;
  // The base for relative paths from both sources: a relative folder in the file counts from here,
  // not from the file's own folder.
  std::string m_cwd;
  ParseResult m_result;
};

struct Option {
  const char* name;  // without the leading "--"
  bool takes_value;
  bool value_optional = false;  // --name alone or --name=VALUE
};
// Apart from config, help and version, which parse handles, each name here is passed to
// Parser::set; a name added only to this table would end there as an unknown key.
constexpr Option kOptions[] = {
    {"call", true},  {"com1", true},     {"com2", true},       {"com3", true},  {"lpt1", true},
    {"lpt2", true},  {"lpt3", true},     {"drive", true},      {"dir", true},   {"config", true},
    {"mark", true},  {"shift", true},    {"reverse", false, true}, {"ptt", true}, {"tuning-span", true}, {"help", false},
    {"version", false}, {"eight-bit-alt", false, true},
    {"window", false, true}, {"font", true}, {"speaker", true}, {"utc", false},
};

// An unset variable and an empty one read alike, which lets the search for the file pass over
// both.
std::string env_or_empty(const std::map<std::string, std::string>& env, const char* name) {
  auto it = env.find(name);
  return it == env.end() ? "" : it->second;
}

// Returns an error text as one printable line: the option, value or file
// text it quotes may hold control characters (a newline, an escape
// sequence), which are shown as \n, \r, \t or \xNN.
std::string one_line(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  // The loop variable must be unsigned: as a signed char a byte from 0x80 up would be negative and
  // be taken for a control character. So UTF-8 in a file name passes unchanged, while Esc, 0x1B,
  // is split into 1 and 11 and shown as \x1B.
  for (unsigned char c : text) {
    if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\t') out += "\\t";
    else if (c < 0x20 || c == 0x7F) out += std::string("\\x") + kHex[c >> 4] + kHex[c & 15];
    else out += static_cast<char>(c);
  }
  return out;
}

ParseResult parse(int argc, char** argv, const std::map<std::string, std::string>& env, const std::string& cwd_in) {
  std::string cwd = cwd_in;
  if (cwd.empty()) {
    char buf[4096];
    // If the current directory cannot be read, relative paths count from the root.
    cwd = getcwd(buf, sizeof buf) ? buf : "/";
  }
  Parser parser(env, cwd);
  // A reference into the parser: what set and read_file store shows up in r, and each return hands
  // out a copy.
  ParseResult& r = parser.result();

  // First the options into (name, value) pairs, so that --config, --help
  // and --version are known before the file is read.
  std::vector<std::pair<std::string, std::string>> given;
  std::string error;
  bool rest_only = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Departure: "-h" asks for help as on every other Linux program; a
    // DOS-style argument starts with "/" ("/snow"), and "-h" after "--"
    // still passes through.
    if (!rest_only && a == "-h") {
      r.help = true;
      continue;
    }
    // Anything that is not "--" with at least one more character goes to args untouched, such as
    // "/snow". The first "--" is dropped and sends all that follows there, a second "--" included.
    if (rest_only || a.size() < 3 || a.compare(0, 2, "--") != 0) {
      if (a == "--" && !rest_only) {
        rest_only = true;
        continue;
      }
      r.args.push_back(a);
      continue;
    }
    std::string name = a.substr(2);
    std::optional<std::string> value;
    // Cuts at the first '=', so "--drive=C=/ham" gives the name "drive" and the value "C=/ham".
    // "--com1=" has an empty value, which is not the same as none: it does not take the next
    // argument.
    if (size_t eq = name.find('='); eq != std::string::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
    }
    const Option* opt = nullptr;
    for (const auto& o : kOptions)
      if (name == o.name) opt = &o;
    // Only the bare form counts: "--help=x" goes on to the error for an option that takes no
    // value.
    if (opt && !opt->takes_value && !value) {
      r.help = r.help || name == "help";
      r.version = r.version || name == "version";
    }
    // The scan still runs to the end after an error, so that a later --help or --version is found;
    // those win over the error below.
    if (!error.empty()) continue;  // the first error is the one shown
    if (!opt) {
      error = std::string(kProgram) + ": unknown option '--" + name + "' (try --help)";
    } else if (!opt->takes_value && value && !opt->value_optional) {
      error = std::string(kProgram) + ": option '--" + name + "' takes no value";
    } else if (opt->takes_value && !value) {
      if (i + 1 >= argc) {
        error = std::string(kProgram) + ": option '--" + name + "' needs a value";
      } else {
        // The next argument is taken whatever it looks like, even one with a leading "--", and is
        // skipped as an option of its own.
        value = argv[++i];
      }
    }
    // "--window" and "--window=" both arrive as an empty value; the setting itself decides what
    // that means.
    if (error.empty()) given.emplace_back(name, value.value_or(""));
  }
  // Leaves before any file is read, so help and version work even with a bad configuration file or
  // a bad option.
  if (r.help || r.version) return r;
  if (!error.empty()) {
    r.error = error;
    return r;
  }

  // Defaults, then the file, then the options.
  for (const auto& d : kDefaultDeviceMap) parser.config().ports[static_cast<size_t>(d.port)] = d.target;
  std::string file;
  // A file named by --config or $ZEPHTRON_CONFIG must be there; only the
  // default file may be missing.
  bool explicit_file = false;
  // Of several --config options the last one wins.
  for (const auto& [name, value] : given) {
    if (name == "config") {
      file = absolute(value, cwd);
      explicit_file = true;
    }
  }
  if (file.empty() && !env_or_empty(env, "ZEPHTRON_CONFIG").empty()) {
    file = absolute(env_or_empty(env, "ZEPHTRON_CONFIG"), cwd);
    explicit_file = true;
  }
  // The choice goes by which variable is set, not by which file exists: with XDG_CONFIG_HOME set,
  // a missing file there does not lead on to the one under HOME.
  if (file.empty() && !env_or_empty(env, "XDG_CONFIG_HOME").empty())
    file = env_or_empty(env, "XDG_CONFIG_HOME") + "/zephtron/zephtron.conf";
  if (file.empty() && !env_or_empty(env, "HOME").empty())
    file = env_or_empty(env, "HOME") + "/.config/zephtron/zephtron.conf";
  if (!file.empty()) {
    r.error = parser.read_file(file, explicit_file);
    if (!r.error.empty()) return r;
  }
  // Options are applied in the order given, so a repeated one ends with its last value.
  for (const auto& [name, value] : given) {
    if (name == "config") continue;
    std::string err = parser.set(name, value, false);
    if (!err.empty()) {
      r.error = std::string(kProgram) + ": --" + name + ": " + err;
      return r;
    }
  }
  // Checked only here because mark and shift may come from different layers, one from the file and
  // the other from an option, and only the final values count.
  if (std::string err = check_modem_tones(parser.config().modem); !err.empty()) {
    r.error = std::string(kProgram) + ": " + err;
    return r;
  }
  // Fills the start directory when neither "dir" nor --dir set it. The base "/" matters only if
  // the caller passed a relative directory.
  if (parser.config().start_dir.empty()) parser.config().start_dir = absolute(cwd, "/");
  return r;
}

}  // namespace

// Wraps parse so that every one of its error exits passes through one_line.
ParseResult parse_host_options(int argc, char** argv, const std::map<std::string, std::string>& env,
                               const std::string& cwd) {
  ParseResult r = parse(argc, argv, env, cwd);
  r.error = one_line(r.error);
  return r;
}

// The defaults named in this text are written out by hand, the font path of kDefaultConsoleFont
// among them, and have to be changed along with the code.
std::string host_help_text() {
  return "Usage: zephtron [OPTION]... [/snow] [/comp]\n"
         "A full-screen radio-teletype terminal.\n"
         "\n"
         "  --call CALL        the station's call sign (1 to 12 letters, digits or '/')\n"
         "  --com1 TARGET      what COM1 is: a serial device such as /dev/ttyUSB0 or a\n"
         "  --com2 TARGET        pty, air:NAME (a radio channel), audio:DEVICE (a sound\n"
         "  --com3 TARGET        card as the terminal unit: an ALSA device such as\n"
         "                       default or plughw:1,0), wav:IN.wav[,OUT.wav] (sound\n"
         "                       files), rfc2217://HOST:PORT (a serial port server) or\n"
         "                       tcp://HOST:PORT (a plain socket; IPv6 as [ADDR]);\n"
         "                       an empty TARGET means no port\n"
         "  --lpt1 TARGET      what a printer is: a device such as /dev/usb/lp0, a file\n"
         "  --lpt2 TARGET        (appended to) or |COMMAND such as |lp\n"
         "  --lpt3 TARGET\n"
         "  --drive X=FOLDER   the DOS drive X: names FOLDER (other drives name /)\n"
         "  --dir FOLDER       the start directory (default: the current directory)\n"
         "  --config FILE      read FILE instead of the default configuration file\n"
         "  --mark HZ          the sound card's mark tone, 300 to 3000 (default 2125)\n"
         "  --shift HZ         the tones' distance: 170 (default), 200, 425 or 850\n"
         "  --reverse[=no]     space below mark (mark stays the --mark tone)\n"
         "  --ptt HOW          how RTS keys the transmitter: none (VOX, the default),\n"
         "                       rts:DEVICE or dtr:DEVICE (a serial line),\n"
         "                       hamlib:MODEL:DEVICE[@SPEED] or rigctld[:PORT]\n"
         "  --tuning-span LOW-HIGH\n"
         "                     the band the tuning display below row 25 spans, within\n"
         "                       300-3000 Hz (the default), at least 200 Hz wide\n"
         "  --eight-bit-alt[=no]\n"
         "                     the terminal sends Alt-1 as the byte 0xB1 or as U+00B1\n"
         "                       (its eighth bit set) rather than as Esc 1: such bytes\n"
         "                       and U+0080..U+00FF are Alt keys, not text, unless the\n"
         "                       terminal reports that it sends Esc before Alt\n"
         "  --window[=no]      show the screen in a window of its own (SDL) instead of\n"
         "                       the terminal; no terminal is needed then\n"
         "  --font FILE        the window's console font: a PSF file of 8 x 16 glyphs\n"
         "                       with a Unicode table, gzipped or not (default\n"
         "                       /usr/share/consolefonts/Uni2-VGA16.psf.gz)\n"
         "  --speaker HOW      where the speaker's tones go: bell (a terminal bell for\n"
         "                       each, the terminal's default), audio[:DEVICE] (each\n"
         "                       at its pitch and length; the window's default),\n"
         "                       wav:FILE (written to a WAV file) or off\n"
         "  --utc              the clock and every date and time the program writes\n"
         "                       (the date and time mark, the server's log and\n"
         "                       messages) in UTC, named UTC, whatever RTYCONFG.DAT's\n"
         "                       time zone\n"
         "  -h, --help         show this text and exit\n"
         "  --version          show the version and exit\n"
         "\n"
         "Options may also be written --option=VALUE. The configuration file is\n"
         "$ZEPHTRON_CONFIG, else $XDG_CONFIG_HOME/zephtron/zephtron.conf, else\n"
         "~/.config/zephtron/zephtron.conf; options win over it.\n"
         "\n"
         "/snow waits for the display's retrace; /comp uses the monochrome colours.\n";
}

std::string host_version_text() { return std::string("zephtron ") + kVersion + "\n"; }

// The settings in the text stand behind '#' except call and lpt1, which take effect as soon as the
// text is used as a configuration file.
std::string sample_config_text() {
  // The default devices come from kDefaultDeviceMap, so the text follows it.
  std::string defaults, port_lines;
  for (int i = 0; i < 3; ++i) {
    // Stays empty for a port without a default device; its line then reads "#" with the key and "
    // =", and the port is left out of the sentence about defaults.
    std::string target;
    for (const auto& d : kDefaultDeviceMap)
      if (static_cast<int>(d.port) == i) target = d.target;
    std::string key = kHostPortKeys[static_cast<size_t>(i)];
    port_lines += "#" + key + " =" + (target.empty() ? "" : " " + target) + "\n";
    if (!target.empty()) {
      std::string name = key;
      for (auto& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      defaults += (defaults.empty() ? "" : ", ") + name + " is " + target;
    }
  }
  return "# zephtron.conf: the host configuration of the station.\n"
         "#\n"
         "# One setting a line as  key = value ; blanks around both are ignored.\n"
         "# Lines whose first character is # are comments. Command-line options\n"
         "# (--call, --com1, --drive C=FOLDER, ...) win over this file.\n"
         "\n"
         "# The station's call sign: 1 to 12 letters, digits or '/'.\n"
         "call = N0CALL\n"
         "\n"
         "# The serial ports. A target is a serial device (/dev/ttyS0, /dev/ttyUSB0,\n"
         "# a pty), air:NAME (a radio channel), audio:DEVICE or wav:IN.wav,OUT.wav\n"
         "# (below), rfc2217://HOST:PORT (a serial port server on the network,\n"
         "# such as ser2net; IPv6 as [ADDR]) or tcp://HOST:PORT (a plain socket,\n"
         "# the bytes only); an empty value means no port. Unless set here, " +
         (defaults.empty() ? std::string("no port is set") : defaults) +
         ".\n" + port_lines +
         "\n"
         "# A sound card as the terminal unit: com2 = audio:DEVICE (an ALSA device:\n"
         "# default, plughw:1,0, ...) or com2 = wav:IN.wav,OUT.wav (sound files).\n"
         "# Its tones: mark (300 to 3000 Hz, the mark tone either way), shift (170,\n"
         "# 200, 425 or 850 Hz), reverse (yes: space below mark); ptt, how RTS keys\n"
         "# the transmitter: none (the radio's VOX), rts:DEVICE or dtr:DEVICE (a\n"
         "# serial line), hamlib:MODEL:DEVICE[@SPEED] (the rig's own command) or\n"
         "# rigctld[:PORT].\n"
         "#mark = 2125\n"
         "#shift = 170\n"
         "#reverse = no\n"
         "#ptt = none\n"
         "# A terminal taller than 25 rows shows the sound card's tuning display\n"
         "# below the screen, the window in a panel below it; tuning-span narrows\n"
         "# the band it spans (Hz).\n"
         "#tuning-span = 300-3000\n"
         "\n"
         "# Alt keys. The program asks the terminal to send Esc before an Alt key;\n"
         "# xterm does once asked, most other terminals always do, and tmux does\n"
         "# where its own terminal does. A terminal that sets the eighth bit instead\n"
         "# (Alt-1 as the byte 0xB1 or as U+00B1, tmux in a default xterm)\n"
         "# wants eight-bit-alt = yes: such bytes and the characters U+0080..U+00FF\n"
         "# are then Alt keys, not text, unless the terminal reports Esc before Alt.\n"
         "#eight-bit-alt = no\n"
         "\n"
         "# The display: ui = terminal (the default) or window (a window of its\n"
         "# own, which needs no terminal); font, the window's console font (a PSF\n"
         "# file of 8 x 16 glyphs with a Unicode table). The speaker's tones:\n"
         "# bell (a terminal bell each), audio or audio:DEVICE (each at its pitch\n"
         "# and length), wav:FILE or off; the window's default is audio, the\n"
         "# terminal's bell.\n"
         "#ui = terminal\n"
         "#font = /usr/share/consolefonts/Uni2-VGA16.psf.gz\n"
         "#speaker = bell\n"
         "\n"
         "# The clock: local (the host's time zone) or utc, the amateurs' log time;\n"
         "# with utc every date and time the program shows or writes is UTC and\n"
         "# says UTC, whatever time zone the configuration screens hold.\n"
         "#time = local\n"
         "\n"
         "# The printers: a device (/dev/usb/lp0), a file (appended to) or\n"
         "# |COMMAND, which gets the printed text on its input. None unless set.\n"
         "lpt1 = |lp\n"
         "#lpt2 = ~/printed.txt\n"
         "#lpt3 =\n"
         "\n"
         "# DOS drive letters: drive.X = FOLDER. A drive not named here is the\n"
         "# host's root folder. A leading ~/ is the home folder.\n"
         "#drive.C = ~/ham\n"
         "#drive.A = /media/floppy\n"
         "\n"
         "# The start directory, where RTYCONFG.DAT and MSG-PORT.DAT live; the\n"
         "# current directory when not set.\n"
         "#dir = ~/ham\n";
}

}  // namespace zt
