/*
 * Turns the text of modem settings and sound-card COM targets into typed values, handing back bad
 * input as a message string. set_modem_option picks a reader by key and stores a value only once
 * it has passed, so a refused setting leaves the old one in place. Settings arrive singly and in
 * no fixed order, so the rule that ties mark, shift and reverse together sits apart in
 * check_modem_tones, which is meaningful once they have all been applied. For COM targets,
 * sound_target only splits the text, and normalize_sound_target judges the pieces and rewrites
 * file paths.
 */
#include "config/modem_options.h"

#include <cstdio>

#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace zt {

namespace {

// The error texts in set_modem_option spell these limits out as literals, so a change here needs
// the same change there.
constexpr double kMarkMin = 300, kMarkMax = 3000;
// The lowest space tone: below mark with reverse (the modem takes tones
// down to 100 Hz; no radio's audio goes much lower).
constexpr double kLowestSpace = 100;
constexpr double kSpanMin = 300, kSpanMax = 3000, kSpanNarrowest = 200;
constexpr double kShifts[] = {170, 200, 425, 850};

// Returns the whole text as a number in [lo, hi], else false.
bool read_number(const std::string& text, double lo, double hi, double& out) {
  // strtod skips leading white space by itself, so a leading blank has to be refused here.
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
  errno = 0;
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  // The range test is written in the negative so that "nan", which strtod accepts, fails too: both
  // comparisons are false for it. Text left after the number, as in "170Hz", stops at *end.
  if (errno != 0 || *end != '\0' || !(v >= lo && v <= hi)) return false;
  out = v;
  return true;
}

bool read_int(const std::string& text, int lo, int hi, int& out) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  // Nine digits stay below 2^31, so atoi cannot overflow. Leading zeros count towards the nine.
  if (text.size() > 9) return false;
  int v = std::atoi(text.c_str());
  if (v < lo || v > hi) return false;
  out = v;
  return true;
}

std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

std::string absolute_file(const std::string& path, const std::string& base, const std::string& home) {
  // Dropping just the "~" keeps the slash: "~/a.wav" with home "/home/op" gives "/home/op/a.wav".
  // With no home, "~" is taken as an ordinary folder name under base.
  if (!home.empty() && path.rfind("~/", 0) == 0) return home + path.substr(1);
  if (path.empty() || path[0] == '/') return path;
  // A base of "/" already ends in the separator, so "a.wav" becomes "/a.wav" and not "//a.wav".
  return base + (base.size() > 1 ? "/" : "") + path;
}

bool read_yes_no(const std::string& value, bool from_command_line, bool& out) {
  std::string v = lower(value);
  if (v == "yes" || v == "on" || v == "1" || (v.empty() && from_command_line)) {
    out = true;
  } else if (v == "no" || v == "off" || v == "0") {
    out = false;
  } else {
    return false;
  }
  return true;
}

std::string check_modem_tones(const ModemHostConfig& modem) {
  // With reverse, mark 400 and shift 425 put space at -25 Hz, and the message asks for a mark of
  // at least 525.
  if (modem.reverse && modem.mark_hz - modem.shift_hz < kLowestSpace) {
    char text[160];
    std::snprintf(text, sizeof text, "mark %g Hz with reverse and shift %g Hz puts space at %g Hz: use a mark of at least %g",
                  modem.mark_hz, modem.shift_hz, modem.mark_hz - modem.shift_hz, kLowestSpace + modem.shift_hz);
    return text;
  }
  return "";
}

bool is_modem_key(const std::string& key) {
  return key == "mark" || key == "shift" || key == "reverse" || key == "ptt" || key == "tuning-span";
}

std::string set_modem_option(ModemHostConfig& modem, const std::string& key, const std::string& value,
                             bool from_command_line) {
  if (key == "mark") {
    if (!read_number(value, kMarkMin, kMarkMax, modem.mark_hz))
      return "bad mark frequency '" + value + "': use 300 to 3000 (Hz)";
    return "";
  }
  if (key == "shift") {
    // The wide range only gets the number parsed; the list decides. A failed parse leaves v at 0,
    // which matches no listed shift.
    double v = 0;
    bool ok = read_number(value, 1, 10000, v);
    bool listed = false;
    for (double s : kShifts) listed = listed || v == s;
    if (!ok || !listed) return "bad shift '" + value + "': use 170, 200, 425 or 850 (Hz)";
    modem.shift_hz = v;
    return "";
  }
  if (key == "reverse") {
    if (!read_yes_no(value, from_command_line, modem.reverse)) return "bad reverse '" + value + "': use yes or no";
    return "";
  }
  if (key == "ptt") return parse_push_to_talk(value, modem.ptt);
  if (key == "tuning-span") {
    // The search starts at index 1, so a leading minus sign is not taken for the separator. The
    // width test also refuses swapped ends: "900-500" gives -400.
    size_t dash = value.find('-', 1);
    double lo = 0, hi = 0;
    if (dash == std::string::npos || !read_number(value.substr(0, dash), kSpanMin, kSpanMax, lo) ||
        !read_number(value.substr(dash + 1), kSpanMin, kSpanMax, hi) || hi - lo < kSpanNarrowest)
      return "bad tuning span '" + value + "': use LOW-HIGH in Hz within 300-3000, at least 200 Hz wide";
    modem.tuning_low_hz = lo;
    modem.tuning_high_hz = hi;
    return "";
  }
  return "unknown key '" + key + "'";
}

std::string parse_push_to_talk(const std::string& text, PushToTalkConfig& out) {
  const std::string usage =
      "bad push-to-talk '" + text + "': use none, rts:DEVICE, dtr:DEVICE, hamlib:MODEL:DEVICE[@SPEED] or rigctld[:PORT]";
  // Filling a fresh copy keeps out intact on an error, and drops the device or speed of an earlier
  // choice on success.
  PushToTalkConfig p;
  size_t colon = text.find(':');
  std::string kind = lower(text.substr(0, colon));
  std::string rest = colon == std::string::npos ? std::string() : text.substr(colon + 1);
  // Tells "rigctld", which keeps the default port, from "rigctld:", whose empty port is refused.
  bool has_rest = colon != std::string::npos;
  if (kind == "none" && !has_rest) {
    p.kind = PushToTalkConfig::Kind::kNone;
  } else if ((kind == "rts" || kind == "dtr") && !rest.empty()) {
    p.kind = kind == "rts" ? PushToTalkConfig::Kind::kRts : PushToTalkConfig::Kind::kDtr;
    p.device = rest;
  } else if (kind == "hamlib") {
    // "hamlib:12:/dev/ttyS1@9600" gives model 12, device "/dev/ttyS1" and speed 9600. Later colons
    // stay in the device, and the last '@' starts the speed.
    size_t c2 = rest.find(':');
    if (c2 == std::string::npos || !read_int(rest.substr(0, c2), 1, 99999999, p.model)) return usage;
    p.kind = PushToTalkConfig::Kind::kHamlib;
    p.device = rest.substr(c2 + 1);
    if (size_t at = p.device.rfind('@'); at != std::string::npos) {
      if (!read_int(p.device.substr(at + 1), 50, 4000000, p.speed)) return usage;
      p.device.erase(at);
    }
    // Tested after the speed is cut off, so that "hamlib:12:@9600" is caught as well.
    if (p.device.empty()) return usage;
  } else if (kind == "rigctld") {
    p.kind = PushToTalkConfig::Kind::kRigctld;
    if (has_rest && !read_int(rest, 1, 65535, p.port)) return usage;
  } else {
    return usage;
  }
  out = p;
  return "";
}

SoundTarget sound_target(const std::string& value) {
  SoundTarget t;
  if (value.rfind("audio:", 0) == 0) {
    t.kind = SoundTarget::Kind::kAudio;
    t.device = value.substr(6);
  } else if (value.rfind("wav:", 0) == 0) {
    t.kind = SoundTarget::Kind::kWav;
    std::string files = value.substr(4);
    // The first comma ends the input name; any later ones belong to the output name.
    size_t comma = files.find(',');
    t.in = files.substr(0, comma);
    if (comma != std::string::npos) t.out = files.substr(comma + 1);
  }
  return t;
}

std::string normalize_sound_target(std::string& value, bool serial_port, const std::string& base,
                                   const std::string& home) {
  SoundTarget t = sound_target(value);
  // Other kinds of target leave before the port check, so they remain acceptable on an LPT port as
  // far as this function goes.
  if (t.kind == SoundTarget::Kind::kNone) return "";
  const std::string what = t.kind == SoundTarget::Kind::kAudio ? "sound devices" : "sound files";
  if (!serial_port) return what + " are for COM ports only";
  if (t.kind == SoundTarget::Kind::kAudio) {
    if (t.device.empty()) return "the sound device is missing (e.g. audio:default)";
    return "";
  }
  if (t.in.empty()) return "the received sound file is missing (wav:IN.wav[,OUT.wav])";
  value = "wav:" + absolute_file(t.in, base, home);
  if (!t.out.empty()) value += "," + absolute_file(t.out, base, home);
  return "";
}

}  // namespace zt
