#pragma once
// The host configuration of the station: its call sign, what the COM and
// LPT ports are on this computer, which folders the DOS drive letters name
// and the start directory. It comes from a plain-text file and from
// command-line options (options win); the program's own arguments such as
// "/snow" pass through untouched. "-h" is --help, not such an argument.
#include <array>
#include <map>
#include <string>
#include <vector>

#include "config/display_options.h"
#include "config/modem_options.h"

namespace zt {

// Row 17's one notice when no call sign is configured: how to set one. It
// fits the 80 columns of the row.
constexpr const char* kCallSignHint = " NO STATION CALL SIGN SET -- USE --call YOURCALL OR call = IN zephtron.conf";

// The ports a device map names, in table order.
enum class HostPort { kCom1, kCom2, kCom3, kLpt1, kLpt2, kLpt3 };
constexpr int kHostPortCount = 6;

// The key of each port in options and in the file ("com1" .. "lpt3").
constexpr std::array<const char*, kHostPortCount> kHostPortKeys = {"com1", "com2", "com3", "lpt1", "lpt2", "lpt3"};

// The device map before the file and the options change it. A target is a
// host device path, a file, "air:NAME" (a radio channel; COM ports only),
// "audio:DEVICE" or "wav:IN[,OUT]" (the sound-card terminal unit; COM ports
// only), "rfc2217://HOST:PORT" or "tcp://HOST:PORT" (a terminal unit on the
// network; COM ports only) or "|command"; an empty target means no device.
struct HostPortDefault {
  HostPort port;
  const char* target;
};
constexpr HostPortDefault kDefaultDeviceMap[] = {
    {HostPort::kCom1, "/dev/ttyS0"},
    {HostPort::kCom2, "air:default"},  // the embedded default: a simulated radio channel
};

struct HostConfig {
  std::string call_sign;                        // upper case, at most 12; empty when not given
  std::array<std::string, kHostPortCount> ports;  // indexed by HostPort
  std::map<char, std::string> drives;           // 'A'..'Z' -> absolute host folder
  std::string start_dir;                        // absolute host folder
  ModemHostConfig modem;                        // the sound-card terminal unit's settings
  bool eight_bit_alt = false;                   // the terminal sends Alt as an 8-bit character
  DisplayHostConfig display;                    // terminal or window, the font, the speaker
  bool utc = false;                             // the clock and every stamp in UTC (time = utc, --utc)

  // Returns the target of a port ("" for none).
  const std::string& port(HostPort p) const { return ports[static_cast<size_t>(p)]; }
};

struct ParseResult {
  HostConfig config;
  std::vector<std::string> args;  // the remaining arguments, in order
  std::string error;              // one line without a newline; empty when all is well
  std::string config_file;        // the file that was read (empty when none)
  bool help = false;
  bool version = false;
};

// Returns the configuration from the file (named by --config, else
// $ZEPHTRON_CONFIG, else $XDG_CONFIG_HOME/zephtron/zephtron.conf, else
// $HOME/.config/zephtron/zephtron.conf; only a missing default file is
// fine, one named by --config or $ZEPHTRON_CONFIG is an error)
// and the options of argv[1..]. `env` stands for the environment; `cwd` is
// the current directory (empty: the process's own), the default start
// directory and the base of relative folders. --help and --version win
// over everything else; on a bad option or value the error is set.
ParseResult parse_host_options(int argc, char** argv, const std::map<std::string, std::string>& env,
                               const std::string& cwd = {});

// Returns the text --help prints.
std::string host_help_text();
// Returns the line --version prints.
std::string host_version_text();
// Returns the documented sample configuration file.
std::string sample_config_text();

}  // namespace zt
