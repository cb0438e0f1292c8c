// The host configuration file and the command line: any file text and any
// arguments. A parse either says what is wrong in one line or gives a
// configuration the program can use: a call sign of at most 12 upper-case
// letters, digits or "/", absolute folders, tones inside their ranges.
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "config/host_options.h"
#include "fuzz/program_driver.h"

namespace {

bool absolute_path(const std::string& s) { return !s.empty() && s[0] == '/'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using zt::fuzz::fail;
  FuzzedDataProvider in(data, size);
  // The process id keeps fuzzers running side by side out of each other's files.
  static const std::string home = "/dev/shm/zephtron-fuzz-home-" + std::to_string(getpid());
  static const std::string file = home + "/zephtron.conf";
  // The static initialiser creates the folders once per process; create_directories returns false
  // when they already exist, hence the "|| true".
  static bool made = std::filesystem::create_directories(home + "/ham") || true;
  (void)made;
  bool use_file = in.ConsumeBool();
  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // parser runs.
  std::ofstream(file, std::ios::binary | std::ios::trunc) << in.ConsumeRandomLengthString(4096);

  std::vector<std::string> args = {"zephtron"};
  if (use_file) args.insert(args.end(), {"--config", file});
  while (in.remaining_bytes() > 0 && args.size() < 40) args.push_back(in.ConsumeRandomLengthString(80));
  std::vector<char*> argv;
  // argv points into the strings of args, so args must not change from here on. The closing null
  // is not counted in the argc passed below.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // ZEPHTRON_CONFIG names the same file whether or not --config was given.
  std::map<std::string, std::string> env = {{"HOME", home}, {"ZEPHTRON_CONFIG", file}};

  zt::ParseResult r = zt::parse_host_options(static_cast<int>(args.size()), argv.data(), env, home);
  // An error must be a single line with the program's name in front; the configuration is then not
  // examined.
  if (!r.error.empty()) {
    if (r.error.find('\n') != std::string::npos) fail("an error of more than one line: " + r.error);
    if (r.error.rfind("zephtron: ", 0) != 0) fail("an error without the program's name: " + r.error);
    return 0;
  }
  if (r.help || r.version) return 0;
  const zt::HostConfig& c = r.config;
  if (c.call_sign.size() > 12) fail("call sign longer than 12: " + c.call_sign);
  for (char ch : c.call_sign)
    if (!(std::isupper(static_cast<unsigned char>(ch)) || std::isdigit(static_cast<unsigned char>(ch)) || ch == '/'))
      fail("call sign with a character it may not have: " + c.call_sign);
  if (!absolute_path(c.start_dir)) fail("start directory not absolute: " + c.start_dir);
  for (const auto& [letter, folder] : c.drives) {
    if (letter < 'A' || letter > 'Z') fail("a drive that is no letter");
    if (!absolute_path(folder)) fail("drive folder not absolute: " + folder);
  }
  if (c.modem.mark_hz < 300 || c.modem.mark_hz > 3000) fail("mark tone out of range");
  // The negated comparison also rejects a NaN, which "<= 0" would let through.
  if (!(c.modem.shift_hz > 0)) fail("shift not positive");
  // Reversed, the space tone lies below the mark: mark 300 with shift 170 gives 130 Hz and passes,
  // shift 250 gives 50 Hz and fails.
  if (c.modem.reverse && c.modem.mark_hz - c.modem.shift_hz < 100) fail("reversed space tone below 100 Hz");
  return 0;
}
