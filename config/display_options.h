#pragma once
// The host settings of the operator's display and of the PC speaker: which
// front end shows the screen (the terminal, or a window of its own), the
// console font the window draws with, and where the speaker's tones go. They
// come from the host configuration file and the command line with the other
// host options.
#include <string>

namespace zt {

// The console font the window reads when none is named.
constexpr const char* kDefaultConsoleFont = "/usr/share/consolefonts/Uni2-VGA16.psf.gz";

// Where the speaker's tones go.
struct SpeakerChoice {
  enum class Kind {
    kDefault,  // the front end's own: bell in the terminal, audio in the window
    kBell,     // one terminal bell for each tone
    kAudio,    // each tone at its pitch and length on a sound device
    kWav,      // each tone, with the silence between, into a WAV file
    kOff,
  };
  Kind kind = Kind::kDefault;
  std::string device;  // kAudio: the device ("" for the default one)
  std::string file;    // kWav: the file, absolute
  bool operator==(const SpeakerChoice&) const = default;
};

struct DisplayHostConfig {
  bool window = false;  // the window front end instead of the terminal
  std::string font;     // the window's console font; empty: kDefaultConsoleFont
  SpeakerChoice speaker;
};

// Returns whether a host-configuration key is one of the display's: "ui",
// "window" (the option --window), "font", "speaker".
bool is_display_key(const std::string& key);

// Applies one display setting: "ui" takes terminal or window; "window"
// yes or no (empty on the command line: yes); "font" a file; "speaker"
// bell, audio, audio:DEVICE, wav:FILE or off. Files are made absolute
// against `base`; a leading "~/" is `home`'s when home is given. Returns an
// empty string, or what is wrong (without the program's prefix).
std::string set_display_option(DisplayHostConfig& display, const std::string& key, const std::string& value,
                               bool from_command_line, const std::string& base, const std::string& home);

// Returns the speaker choice a front end uses: kDefault becomes kBell in
// the terminal and kAudio in the window.
SpeakerChoice speaker_for(const DisplayHostConfig& display);

}  // namespace zt
