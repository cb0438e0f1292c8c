#pragma once
// Runs a whole program instance on the simulated platform: a temporary start
// directory, a virtual clock in lockstep with the test, keys in, received
// codes in; screen rows, tones, files and the program's state out.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "frame/program.h"
#include "platform/sim/headless_ui.h"
#include "platform/sim/sim_machine.h"
#include "platform/sim/sim_serial.h"
#include "platform/sim/sim_tones.h"
#include "platform/sim/sim_wiring.h"

namespace zt {

// Returns the local time in microseconds for a civil date and time.
int64_t local_time_us(int year, int month, int day, int hour, int minute, int second, int64_t extra_us = 0);

struct HarnessOptions {
  std::vector<std::string> args;           // "/snow", "/comp"
  std::string call_sign = "SAMPLE";
  bool monochrome = false;
  int64_t start_time = local_time_us(2026, 12, 20, 10, 0, 0);
  bool utc = false;                        // the host setting time = utc (the clock's zone text "UTC")
  int fail_allocation = 0;
  // Runs on the start directory before the program starts (to lay files).
  std::function<void(const std::string& dir)> prepare;
  bool read_only_dir = false;              // make the start directory unwritable
  // Every drive letter but C: names one folder beside the start directory
  // (other_drives_dir()) instead of the host's root folder, so that no
  // path the program is given reaches outside the two (fuzzing).
  bool sandbox_drives = false;
  bool start = true;                       // run start-up in the constructor
  // Runs on the program thread instead of the whole program (for testing a
  // routine that waits); the harness then only runs it to its end.
  std::function<void(Program&)> entry;
};

class Harness {
 public:
  explicit Harness(HarnessOptions options = {});
  ~Harness();

  // Starts the program and runs it to the terminal screen (or starts the
  // entry routine and runs it until it first waits).
  void start();
  // Starts the program thread and runs it until it first waits.
  void launch();
  // Lets the program run until it has ended (at most the given time).
  void run_to_end(int64_t max_us = 3600LL * 1000000);
  bool finished() const { return m_machine->is_finished(); }
  // Lets virtual time pass and the program run.
  void run_us(int64_t us);
  void run_ticks(int ticks);
  void run_seconds(double s) { run_us(static_cast<int64_t>(s * 1e6)); }
  // Lets the program run until it waits for time to pass.
  void settle() { run_us(0); }
  // Lets the program run until the serial line has sent nothing for
  // quiet_s seconds (at most max_s seconds in all).
  void run_until_line_quiet(int quiet_s = 9, int max_s = 900);

  // Presses a BIOS key word and lets the program take it.
  void press(uint16_t word);
  // Presses each character as a key (Caps Lock applies), settling after each.
  void type(const std::string& text);
  // Extended keys by scan code.
  void ext(uint8_t scan) { press(static_cast<uint16_t>(scan) << 8); }
  void ctrl(char letter);  // Ctrl-A..Ctrl-Z

  // Hands raw received bytes to the receive ring as the receive interrupt
  // stores them, spaced by the given time (0: all at once), whatever the
  // UART's line format.
  void receive(const std::string& bytes, int64_t spacing_us = 0);
  // Hands bytes to the UART of the port in use from the far end of the
  // line, one character time apart at the line's speed (or spacing_us
  // apart), as the terminal unit sends them: the UART keeps the bits its
  // line format carries and the program's receive interrupt takes them.
  // Returns when the last has arrived and the program has settled.
  void receive_line(const std::string& bytes, int64_t spacing_us = 0);

  // The far end of a serial line (1 COM1, 2 COM2, 3 COM3; 0 the port in
  // use): the transmitted codes with their virtual times, RTS and DTR, the
  // modem-control and line changes; received codes injected at chosen
  // times; the echo, clear-to-send and lost-device settings.
  SimSerial& serial(int port = 0);
  // The COM ports' wiring: every line open from the start; a port's
  // opening can be made to fail.
  SimWiring& wiring();

  // Screen: a row as UTF-8 (80 characters), its raw CP437 bytes, n cells
  // from a column as CP437 bytes, one cell.
  std::string row(int r) const;
  std::string row_bytes(int r) const;
  std::string cells(int r, int c, int n) const { return row_bytes(r).substr(c - 1, n); }
  uint8_t ch(int r, int c) const;
  uint8_t attr(int r, int c) const;

  std::vector<ToneRecord>& tones() { return m_tones->records; }
  // Returns how many tones sounded within 2 Hz of hz.
  int tones_at(int hz) const;
  HeadlessUi& ui() { return *m_ui; }
  // The DOS file services the program uses (to plan host errors with
  // add_fault while the program is parked).
  Dos& dos();
  SimMachine& machine() { return *m_machine; }
  VideoAdapter& video() { return *m_video; }
  // The program's state; read it only while the program is parked (between
  // calls of the harness).
  Program& program() { return *m_program; }

  // A message port's text in memory, and setting it (read and set only
  // while the program is parked).
  std::string port_text(int n) const;
  void set_port(int n, const std::string& text);

  bool exited() const { return m_exited; }
  int exit_code() const { return m_exit_code; }

  const std::string& dir() const { return m_dir; }
  // The folder of the other drive letters with sandbox_drives (else empty).
  const std::string& other_drives_dir() const { return m_other_drives; }
  // Returns a file's bytes (empty when missing) and whether it exists.
  std::string file(const std::string& name) const;
  bool file_exists(const std::string& name) const;
  int64_t now() const { return m_machine->now_us(); }

  // Called while the shell runs (the program is inside it).
  std::function<void()> on_shell;

 private:
  struct Parts;
  HarnessOptions m_options;
  std::string m_dir;
  std::string m_other_drives;
  std::unique_ptr<SimMachine> m_machine;
  std::unique_ptr<VideoAdapter> m_video;
  std::unique_ptr<HeadlessUi> m_ui;
  std::unique_ptr<SimTones> m_tones;
  std::unique_ptr<Parts> m_parts;
  std::unique_ptr<Program> m_program;
  std::thread m_thread;
  bool m_started = false;
  bool m_exited = false;
  int m_exit_code = -1;
};

}  // namespace zt
