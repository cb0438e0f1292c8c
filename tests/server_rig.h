#pragma once
// A whole program set up as a picture server on the test harness: the
// server folders and files laid out and RTYCONFG.DAT written before it
// starts, a distant caller sending text on the simulated line, and what
// the server sends read back as a distant teleprinter prints it.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "config/settings.h"
#include "platform/keyboard.h"
#include "platform/uart.h"
#include "tests/baudot_text.h"
#include "tests/harness.h"

namespace zt {

struct ServerSetup {
  bool baudot = false;               // else ASCII8
  uint16_t speed = 300;
  std::string callup = "ABC";        // the call-up text is "MOX" and this
  std::string pix = "C:\\PIX\\", log = "C:\\LOG\\", msg = "C:\\MSG\\", err = "C:\\ERR\\";
  std::string welcome, logoff;       // the two message settings
  uint8_t zone = 'E';
  uint16_t daylight = 0;
  // Files laid out under the start directory (C:\): path -> bytes. The
  // folders of the paths above are made; DISK.DAT is in PIX unless removed.
  std::map<std::string, std::string> files = {{"PIX/DISK.DAT", "DISK NR 7\r\n"}};
  std::string call_sign = "N0ZEP";
  int64_t start_time = local_time_us(2026, 5, 14, 13, 0, 0);
  bool utc = false;  // the host setting time = utc
};

// Writes RTYCONFG.DAT for a server set-up in a start directory and lays
// out its folders and files.
inline void lay_out_server(const std::string& dir, const ServerSetup& setup) {
  Settings s;
  s.stored.code = setup.baudot ? 1 : 0;
  s.stored.speed = setup.speed;
  s.stored.zone = setup.zone;
  s.stored.daylight = setup.daylight;
  SettingTexts& t = s.text;
  std::snprintf(t.server_pix_path, kPathField, "%s", setup.pix.c_str());
  std::snprintf(t.server_log_path, kPathField, "%s", setup.log.c_str());
  std::snprintf(t.server_msg_path, kPathField, "%s", setup.msg.c_str());
  std::snprintf(t.server_error_path, kPathField, "%s", setup.err.c_str());
  std::snprintf(t.callup_code, sizeof t.callup_code, "%s", setup.callup.c_str());
  std::snprintf(t.welcome, sizeof t.welcome, "%s", setup.welcome.c_str());
  std::snprintf(t.logoff, sizeof t.logoff, "%s", setup.logoff.c_str());
  auto image = settings_image(s);
  std::ofstream(dir + "/RTYCONFG.DAT", std::ios::binary).write(reinterpret_cast<const char*>(image.data()),
                                                               image.size());
  for (const std::string& folder : {setup.pix, setup.log, setup.msg, setup.err}) {
    std::string f = folder.compare(0, 3, "C:\\") == 0 ? folder.substr(3) : folder;
    for (char& c : f) c = c == '\\' ? '/' : c;
    if (!f.empty()) std::filesystem::create_directories(dir + "/" + f);
  }
  for (const auto& [path, bytes] : setup.files) {
    std::filesystem::create_directories(std::filesystem::path(dir + "/" + path).parent_path());
    std::ofstream(dir + "/" + path, std::ios::binary) << bytes;
  }
}

class ServerRig {
 public:
  explicit ServerRig(ServerSetup setup = {})
      : setup(std::move(setup)), h(options()), p(h.program()) {}

  // F10 three times: the server starts.
  void enter() {
    for (int i = 0; i < 3; ++i) {
      h.ext(scan::kF10);
      h.run_ticks(4);  // the refusal tone
    }
    h.run_seconds(1);
  }
  // Lets the program run until the line has been quiet for `quiet` seconds
  // (longer than any pause inside one of the server's replies).
  void drain(int quiet = 9, int limit = 3600) {
    size_t seen = h.serial().sent().size();
    for (int still = 0, waited = 0; still < quiet && waited < limit; ++waited) {
      h.run_seconds(1);
      size_t now = h.serial().sent().size();
      still = now == seen ? still + 1 : 0;
      seen = now;
    }
  }
  // The caller sends a text (in the line's code), one character time apart.
  void send(const std::string& text) { h.receive_line(setup.baudot ? encode_baudot(text) : text); }
  // Returns what went on the air since the last call.
  std::string heard() {
    std::vector<uint8_t> codes;
    auto sent = h.serial().sent();
    for (size_t i = m_taken; i < sent.size(); ++i) {
      codes.push_back(sent[i].code);
      if (!(sent[i].mcr & kMcrRts)) ++unkeyed_codes;
    }
    m_taken = sent.size();
    if (setup.baudot) return decode_baudot(codes);
    return std::string(codes.begin(), codes.end());
  }
  // Forgets the line's records (long runs).
  void forget_sent() {
    heard();
    h.serial().clear_records();
    m_taken = 0;
  }
  // A call-up, the welcome, the log-on and its reply; returns the reply.
  std::string log_on(const std::string& call = "AB1CD") {
    send("QRZ MOX" + setup.callup + " DE " + call + "\r\n");
    drain();
    heard();
    send("\r\n\r\n\r\n\r\n" + call + " " + call + " " + call + "\r\n");
    drain();
    return heard();
  }
  // Sends a command line and returns the reply.
  std::string command(const std::string& text) {
    send("\r\n" + text + "\r\n");
    drain();
    return heard();
  }
  // Returns whether the transmitter (RTS) is keyed now.
  bool keyed() { return (h.serial().modem_changes().empty() ? 0 : h.serial().modem_changes().back().mcr) & kMcrRts; }
  std::string file(const std::string& path) { return h.file(path); }

  ServerSetup setup;
  Harness h;
  Program& p;
  int unkeyed_codes = 0;  // codes heard while RTS was down

 private:
  HarnessOptions options() {
    HarnessOptions o;
    o.call_sign = setup.call_sign;
    o.start_time = setup.start_time;
    o.utc = setup.utc;
    o.prepare = [this](const std::string& dir) { lay_out_server(dir, setup); };
    return o;
  }
  size_t m_taken = 0;
};

}  // namespace zt
