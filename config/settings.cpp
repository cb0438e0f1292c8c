#include "config/settings.h"

#include <bit>
#include <cstring>

#include "frame/program.h"

namespace zt {

namespace {

constexpr const char* kSettingsName = "RTYCONFG.DAT";
constexpr const char* kSettingsTemp = "RTYCONFG.$$$";  // the record being saved

// Walks the record's fields in file order, for writing or reading.
template <typename Field>
void for_each_field(Settings& s, Field&& field) {
  SettingNumbers& n = s.stored;
  SettingTexts& t = s.text;
  field(&n.printer_port, 2);
  field(&n.speed, 2);
  field(&n.code, 2);
  field(&n.zone, 1);
  field(&n.daylight, 2);
  field(&n.serial_port, 2);
  field(&n.linefeed, 2);
  field(&n.echo, 2);
  field(&n.border, 2);
  field(&n.shift_line, 2);
  for (char* path : {t.pix_load_path, t.recv_save_path, t.autosave_path, t.directory_path, t.delete_path,
                     t.server_error_path, t.server_log_path, t.server_msg_path, t.server_pix_path})
    field(path, kPathField);
  field(t.callup_code, sizeof t.callup_code);
  field(t.welcome, sizeof t.welcome);
  field(t.logoff, sizeof t.logoff);
  for (uint16_t& r : t.reserved) field(&r, 2);
}

// Numbers are little-endian on disk; this host is too, but say so.
static_assert(std::endian::native == std::endian::little, "settings image assumes a little-endian host");

}  // namespace

std::array<uint8_t, kSettingsFileSize> settings_image(const Settings& s) {
  std::array<uint8_t, kSettingsFileSize> out{};
  size_t at = 0;
  for_each_field(const_cast<Settings&>(s), [&](void* field, size_t width) {
    std::memcpy(out.data() + at, field, width);
    at += width;
  });
  return out;
}

void settings_from_image(Settings& s, const uint8_t* bytes, int length) {
  size_t at = 0;
  for_each_field(s, [&](void* field, size_t width) {
    if (at + width <= static_cast<size_t>(length)) std::memcpy(field, bytes + at, width);
    else if (at < static_cast<size_t>(length)) std::memcpy(field, bytes + at, length - at);
    at += width;
  });
  // Texts read from a damaged file still end inside their fields.
  SettingTexts& t = s.text;
  for (char* path : {t.pix_load_path, t.recv_save_path, t.autosave_path, t.directory_path, t.delete_path,
                     t.server_error_path, t.server_log_path, t.server_msg_path, t.server_pix_path})
    path[kPathField - 1] = 0;
  t.callup_code[sizeof t.callup_code - 1] = 0;
  t.welcome[sizeof t.welcome - 1] = 0;
  t.logoff[sizeof t.logoff - 1] = 0;
}

std::string start_file(const Program& p, const char* name) {
  std::string path = p.start_dir;
  if (path.empty() || path.back() != '\\') path += '\\';
  return path + name;
}

namespace {

// Departure: a whole RTYCONFG.$$$ without an RTYCONFG.DAT is the record of a
// save that was cut short between the delete and the rename (as earlier
// versions saved; a kill or a power cut there): it is the latest record,
// and is taken under its name instead of the defaults (whose save would
// then overwrite it). A short one is no record and is left alone.
bool take_interrupted_save(Program& p) {
  Dos& dos = p.pf.dos;
  std::string temp = start_file(p, kSettingsTemp);
  int h = dos.open(temp, kOpenRead);
  if (h < 0) return false;
  uint8_t probe[kSettingsFileSize + 1];
  int got = dos.read(h, probe, sizeof probe);
  dos.close(h);
  return got == kSettingsFileSize && dos.rename(temp, start_file(p, kSettingsName));
}

}  // namespace

void load_settings(Program& p) {
  Dos& dos = p.pf.dos;
  std::string name = start_file(p, kSettingsName);
  p.cfg.stored = SettingNumbers{};
  p.cfg.text = SettingTexts{};
  int h = dos.open(name, kOpenRead);
  if (h < 0 && take_interrupted_save(p)) h = dos.open(name, kOpenRead);
  if (h < 0) {
    // Defaults are already in place: they stand whether or not the file
    // can be created (a read-only start directory runs on them).
    save_settings(p);
  } else {
    std::array<uint8_t, kSettingsFileSize> image{};
    int got = dos.read(h, image.data(), kSettingsFileSize);
    dos.close(h);
    // A short file keeps the defaults for the fields it does not reach.
    settings_from_image(p.cfg, image.data(), got < 0 ? 0 : got);
  }
  p.cfg.working = p.cfg.stored;
}

void save_settings(Program& p) {
  // Departure: the record is written to RTYCONFG.$$$ beside the file and
  // put in its place in one step (the host's rename over an existing name,
  // not DOS's delete and rename), after both are flushed to the disk: a
  // full disk, a kill or a power cut at any point leaves the old record or
  // the new one, whole, under the name. An RTYCONFG.DAT that is a symbolic
  // link keeps it: the file it names is the one replaced, with its
  // permissions. Still silent.
  // When that file cannot be made (a folder or a read-only file left in
  // its place, a read-only folder), the record is written over
  // RTYCONFG.DAT itself as before, and flushed.
  Dos& dos = p.pf.dos;
  auto image = settings_image(p.cfg);
  std::string name = start_file(p, kSettingsName);
  if (dos.replace(name, kSettingsTemp, image.data(), kSettingsFileSize) != ReplaceResult::kNoTemp) return;
  int h = dos.create(name);
  if (h < 0) return;
  if (dos.write(h, image.data(), kSettingsFileSize) == kSettingsFileSize) dos.commit(h);
  dos.close(h);
}

}  // namespace zt
