// Entering and leaving the picture server: the set-up check with its
// notice, the server screen on rows 19 to 25, the loop over the two server
// states, and the screen and directory put back afterwards.
#include <cstring>
#include <string>

#include "console/screen.h"
#include "frame/program.h"
#include "frame/receive.h"
#include "frame/status.h"
#include "link/dosio.h"
#include "link/timers.h"
#include "platform/keyboard.h"
#include "server/commands.h"
#include "server/log_name.h"
#include "server/logon.h"
#include "server/sending.h"
#include "server/server.h"

namespace zt {

namespace {

const char* const kModeLine = " **** IN VANT_PIX MODE --- PRESS F10 --- THREE TIMES TO EXIT **** ";
const char* const kSetupNotice[3] = {
    " EITHER: NO DISK IN ONE OR BOTH DRIVES - OR THEY DON'T CONTAIN EXPECTED SETUP ",
    "     OR: THE CALL-UP CODE, USER_MSG PATH OR LOGFILE PATH IS NOT SET UP        ",
    "  CHECK: DISK.DAT MUST BE ON THE PIX XMIT DRIVE - SEE THE VANT_PIX SETUP      ",
};
const char* const kSetupEscape = " PRESS <ESCAPE> TO RETURN TO NORMAL RTTY OPERATION ";
const char* const kNoDiskText = "DATA INFO NOT ON THIS DISK";
constexpr uint8_t kEscape = 27;

// A folder setting as a directory to change to: without its trailing
// backslash (a drive's root keeps it).
std::string as_directory(const char* path) {
  std::string d = path;
  if (d.size() > 1 && d.back() == '\\' && d[d.size() - 2] != ':') d.pop_back();
  return d;
}

// Reads the first bytes of DISK.DAT in the pix folder as the disk text;
// returns false (the text then says so) when it cannot be read.
bool read_disk_text(Program& p) {
  ServerState& s = p.server;
  Dos& dos = p.pf.dos;
  std::memset(s.disk, 0, sizeof s.disk);
  int h = dos.open(in_folder(p.cfg.text.server_pix_path, "DISK.DAT"), kOpenRead);
  int got = h < 0 ? -1 : dos.read(h, s.disk, kDiskText);
  if (h >= 0) dos.close(h);
  if (got < 0) {
    std::snprintf(s.disk, sizeof s.disk, "%s", kNoDiskText);
    return false;
  }
  s.disk[kDiskText] = 0;
  return true;
}

// Clears rows 19 to 25 and checks the set-up; returns the number of
// failures.
int setup_failures(Program& p) {
  const AttrSet& a = p.disp.server;
  clear_range(p, 19, 1, 25, 80, a.fg, a.bg, a.bright, ' ');
  const SettingTexts& t = p.cfg.text;
  Dos& dos = p.pf.dos;
  p.link.critical_error = 0;
  int failures = 0;
  // Each folder is tried from the start directory, so that folders given
  // relative to it are found.
  auto reachable = [&](const char* folder) {
    bool ok = dos.change_directory(as_directory(folder));
    dos.change_directory(p.start_dir);
    return ok;
  };
  if (t.callup_code[0] == 0 || t.callup_code[0] == ' ') ++failures;
  if (!reachable(t.server_msg_path)) ++failures;
  if (!reachable(t.server_log_path)) ++failures;
  if (!read_disk_text(p)) ++failures;
  if (p.link.critical_error) ++failures;
  p.link.critical_error = 0;
  return failures;
}

// The set-up notice: the refusal tone once a second until a key comes,
// reception going on meanwhile. Returns false for a plain Esc (leave the
// mode), true for any other key (check again).
// Departure: F10 pressed three times leaves too, as everywhere else in
// the mode (each F10 checks again, with the short tone).
bool setup_notice(Program& p) {
  ServerState& s = p.server;
  for (int i = 0; i < 3; ++i) server_text(p, 21 + i, 2, kSetupNotice[i]);
  server_text(p, 24, 14, kSetupEscape);
  flush_keys(p);
  for (;;) {
    TickTimeout second(p, 18 - 1);
    refusal_tone(p);
    while (!second.expired()) {
      clock_update(p);
      terminal_receive_step(p);
      if (!key_waiting(p)) continue;
      KeyPress k = read_key(p);
      if (!k.is_ext(scan::kF10)) {
        s.f10_presses = 0;
        return !k.is_char(kEscape);
      }
      return ++s.f10_presses < 3;
    }
  }
}

void serve(Program& p) {
  ServerState& s = p.server;
  server_text(p, 21, 7, kModeLine);
  if (s.state == kServerLoggedOn) show_current_user(p);
  show_user_count(p);
  flush_keys(p);
  while (!s.exit) {
    if (s.state == kServerLoggedOn) command_exchange(p);
    else callup_search(p);
  }
}

}  // namespace

void drop_pix(Program& p) {
  std::memset(p.pix.name, 0, sizeof p.pix.name);
  p.server.loaded[0] = 0;
  draw_title_line(p);
}

void run_picture_server(Program& p) {
  ServerState& s = p.server;
  p.term.server_on = true;
  p.link.server_pass = server_key_check;
  s.exit = false;
  s.f10_presses = s.stop_presses = 0;
  p.term.printer_echo = false;
  type_window(p, 0);
  if (p.pix.name[0]) drop_pix(p);

  bool ready = true;
  while (ready && setup_failures(p) > 0) ready = setup_notice(p);
  if (ready) serve(p);

  p.pf.dos.change_directory(p.start_dir);
  drop_pix(p);
  type_window(p, 1);
  show_receive_state(p);
  s.exit = false;
  p.term.return_request = false;
  p.link.server_pass = nullptr;
  p.term.server_on = false;
}

}  // namespace zt
