#pragma once
// The host settings of the sound-card terminal unit: the modem's tones,
// how the transmitter is keyed (push-to-talk), and the two COM targets
// that put the unit behind a port: "audio:DEVICE" (an ALSA device) and
// "wav:IN.wav[,OUT.wav]" (sound files). They come from the host
// configuration file and the command line with the other host options.
#include <string>

namespace zt {

// How the transmitter is keyed while RTS is up.
struct PushToTalkConfig {
  enum class Kind {
    kNone,     // the radio keys itself on the audio (VOX)
    kRts,      // the RTS line of a serial device
    kDtr,      // the DTR line of a serial device
    kHamlib,   // a rig's own command, through Hamlib: a model number and its device
    kRigctld,  // Hamlib's rig daemon on this machine
  };
  Kind kind = Kind::kNone;
  std::string device;  // kRts, kDtr, kHamlib: the serial device (or what Hamlib takes)
  int model = 0;       // kHamlib: the rig model number
  int speed = 0;       // kHamlib: the control line's speed; 0 the rig's default
  int port = 4532;     // kRigctld: its TCP port on this machine
  bool operator==(const PushToTalkConfig&) const = default;
};

struct ModemHostConfig {
  double mark_hz = 2125;   // 300 to 3,000
  double shift_hz = 170;   // 170, 200, 425 or 850
  bool reverse = false;    // space below mark (mark_hz is mark either way)
  PushToTalkConfig ptt;
  // The band the tuning display spans: within 300 to 3,000 Hz, at least
  // 200 Hz wide ("tuning-span = LOW-HIGH").
  double tuning_low_hz = 300;
  double tuning_high_hz = 3000;
};

// Reads a yes or no ("yes", "on", "1"; "no", "off", "0"; any case) into
// out. On the command line an empty value (the option given alone) is yes.
// Returns false, out untouched, for anything else.
bool read_yes_no(const std::string& value, bool from_command_line, bool& out);

// Returns a file named in a host setting made absolute against `base`; a
// leading "~/" is `home`'s when home is given. An empty path stays empty.
std::string absolute_file(const std::string& path, const std::string& base, const std::string& home);

// Returns an error (one line, no prefix) when the tones do not fit
// together: with reverse, the space tone mark - shift below 100 Hz;
// otherwise an empty string.
std::string check_modem_tones(const ModemHostConfig& modem);

// Returns whether a host-configuration key is one of the modem's: "mark",
// "shift", "reverse", "ptt", "tuning-span".
bool is_modem_key(const std::string& key);

// Applies one modem setting. On the command line an empty "reverse" value
// means yes (the option given alone). Returns an empty string, or what is
// wrong (without the program's prefix).
std::string set_modem_option(ModemHostConfig& modem, const std::string& key, const std::string& value,
                             bool from_command_line);

// Reads a push-to-talk choice: "none", "rts:DEVICE", "dtr:DEVICE",
// "hamlib:MODEL:DEVICE[@SPEED]", "rigctld" or "rigctld:PORT". Returns an
// empty string, or what is wrong.
std::string parse_push_to_talk(const std::string& text, PushToTalkConfig& out);

// A COM target that names the sound-card terminal unit.
struct SoundTarget {
  enum class Kind { kNone, kAudio, kWav };
  Kind kind = Kind::kNone;
  std::string device;  // kAudio: the ALSA device name
  std::string in;      // kWav: the received sound
  std::string out;     // kWav: what is sent; empty when not kept
};

// Returns what a COM target names (kind kNone for anything but "audio:"
// and "wav:").
SoundTarget sound_target(const std::string& value);

// Checks an "audio:" or "wav:" target of a port, and makes the wav files
// absolute against `base` (a leading "~/" is `home`'s when home is given).
// Returns an empty string (also for other targets), or what is wrong with
// it (e.g. "the sound device is missing (e.g. audio:default)").
std::string normalize_sound_target(std::string& value, bool serial_port, const std::string& base,
                                   const std::string& home);

}  // namespace zt
