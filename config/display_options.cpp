// Parsing of the display and speaker settings (ui, window, font, speaker).
#include "config/display_options.h"

#include <cctype>

#include "config/modem_options.h"

namespace zt {

namespace {

// Turns a display or speaker setting, given as key and value texts, into fields of a
// DisplayHostConfig. set_display_option picks the branch by key and hands a speaker value on to
// set_speaker; both answer with an error text that is empty on success. speaker_for belongs after
// all settings are in, since it fills an unset speaker choice from the front end chosen.
std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string set_speaker(SpeakerChoice& out, const std::string& value, const std::string& base,
                        const std::string& home) {
  const std::string v = lower(value);
  SpeakerChoice s;
  if (v == "bell") {
    s.kind = SpeakerChoice::Kind::kBell;
  } else if (v == "off") {
    s.kind = SpeakerChoice::Kind::kOff;
  } else if (v == "audio") {
    s.kind = SpeakerChoice::Kind::kAudio;
  } else if (v.rfind("audio:", 0) == 0) {
    s.kind = SpeakerChoice::Kind::kAudio;
    // Cut from value rather than from the lowered copy v, so the device name keeps its case:
    // "Audio:Mic" gives "Mic".
    s.device = value.substr(6);
    if (s.device.empty()) return "bad speaker '" + value + "': the sound device is missing (e.g. audio:default)";
  } else if (v.rfind("wav:", 0) == 0) {
    s.kind = SpeakerChoice::Kind::kWav;
    if (value.size() == 4) return "bad speaker '" + value + "': the file is missing (e.g. wav:tones.wav)";
    s.file = absolute_file(value.substr(4), base, home);
  } else {
    return "bad speaker '" + value + "': use bell, audio, audio:DEVICE, wav:FILE or off";
  }
  // Reached only for a good value, so a bad one leaves the earlier choice untouched. s started
  // fresh, so a device or file from an earlier setting does not linger.
  out = s;
  return "";
}

}  // namespace

bool is_display_key(const std::string& key) {
  return key == "ui" || key == "window" || key == "font" || key == "speaker";
}

std::string set_display_option(DisplayHostConfig& display, const std::string& key, const std::string& value,
                               bool from_command_line, const std::string& base, const std::string& home) {
  if (key == "ui") {
    const std::string v = lower(value);
    if (v == "terminal") display.window = false;
    else if (v == "window") display.window = true;
    else return "bad ui '" + value + "': use terminal or window";
    return "";
  }
  if (key == "window") {
    if (!read_yes_no(value, from_command_line, display.window)) return "bad window '" + value + "': use yes or no";
    return "";
  }
  if (key == "font") {
    if (value.empty()) return "the font file is missing";
    display.font = absolute_file(value, base, home);
    return "";
  }
  if (key == "speaker") return set_speaker(display.speaker, value, base, home);
  return "unknown key '" + key + "'";
}

SpeakerChoice speaker_for(const DisplayHostConfig& display) {
  // Works on a copy: the configuration keeps kDefault, and a later change of window still decides
  // the result.
  SpeakerChoice s = display.speaker;
  if (s.kind == SpeakerChoice::Kind::kDefault)
    s.kind = display.window ? SpeakerChoice::Kind::kAudio : SpeakerChoice::Kind::kBell;
  return s;
}

}  // namespace zt
