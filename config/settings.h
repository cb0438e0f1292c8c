#pragma once
// The station's start-up settings: the record stored in RTYCONFG.DAT (781
// bytes, fields in file order, numbers 16-bit little-endian, texts
// NUL-padded), its defaults, load and save, and the working copy of the
// ten numbers that the running program uses.
#include <array>
#include <cstdint>
#include <string>

namespace zt {

struct Program;

constexpr int kSettingsFileSize = 781;
constexpr int kPathField = 66;

// The ten numeric settings, of which a stored and a working copy exist.
struct SettingNumbers {
  uint16_t printer_port = 1;   // 1-3 LPT1-3, 4-6 COM1-3
  uint16_t speed = 75;         // baud
  uint16_t code = 1;           // 1 Baudot, other ASCII
  uint8_t zone = 'E';          // time-zone letter
  uint16_t daylight = 0;       // 1 daylight-saving time
  uint16_t serial_port = 2;    // 1 COM1, 2 COM2
  uint16_t linefeed = 2;       // 1 keep a CR with each LF
  uint16_t echo = 2;           // 1 echo sent text to the receive window
  uint16_t border = 1;         // 1 border colour 7
  uint16_t shift_line = 1;     // 1 show the Shift key line
};

struct SettingTexts {
  char pix_load_path[kPathField]{};
  char recv_save_path[kPathField]{};
  char autosave_path[kPathField]{};
  char directory_path[kPathField]{};
  char delete_path[kPathField]{};
  char server_error_path[kPathField]{};
  char server_log_path[kPathField]{};
  char server_msg_path[kPathField]{};
  char server_pix_path[kPathField]{};
  char callup_code[14]{};
  char welcome[73]{};
  char logoff[73]{};
  uint16_t reserved[4]{};
};

// Returns the COM port a serial-port setting chooses: COM1 for 1, COM2 for
// any other value (a damaged file must not leave the program on a port that
// is not there).
inline int com_port_for(uint16_t serial_port) { return serial_port == 1 ? 1 : 2; }

struct Settings {
  SettingNumbers stored;
  SettingNumbers working;
  SettingTexts text;
};

// Returns the 781-byte file image of the stored settings.
std::array<uint8_t, kSettingsFileSize> settings_image(const Settings& s);
// Fills the stored settings from as many bytes of a file image as there are
// (a short file is read as far as it goes).
void settings_from_image(Settings& s, const uint8_t* bytes, int length);

// Returns the start directory joined with a file name ("\" added unless the
// directory already ends with one).
std::string start_file(const Program& p, const char* name);

// Loads RTYCONFG.DAT, creating it with the defaults when it cannot be
// opened; falls back to the defaults when it can be neither opened nor
// created. Copies the numbers into the working copy.
void load_settings(Program& p);
// Writes the stored settings to RTYCONFG.DAT; a failure is silent.
void save_settings(Program& p);

}  // namespace zt
