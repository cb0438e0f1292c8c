/*
 * Runs one program instance on a simulated machine and gives a test its keys, serial lines,
 * screen, tones and files. The constructor lays out a temporary folder, builds the machine and
 * devices, fills in the start settings and then, unless told not to, starts the program on its own
 * thread. That thread advances only as the test runs the simulated clock, and input calls end by
 * settling, so the test looks at program state while the thread is parked.
 */
#include "tests/harness.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "frame/startup.h"
#include "link/serial.h"
#include "platform/cp437.h"
#include "platform/sim/sim_shell.h"

namespace zt {

namespace fs = std::filesystem;

// Because timegm applies no zone, the result is the same on every host. Months count from 0 and
// years from 1900: December 2026 is stored as 11 and 126.
int64_t local_time_us(int year, int month, int day, int hour, int minute, int second, int64_t extra_us) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  return static_cast<int64_t>(timegm(&tm)) * 1000000 + extra_us;
}

namespace {

}  // namespace

// Members are built in declaration order, so platform stays last: it is handed the devices above
// it. The shell callback looks up on_shell when it runs, so a test may set it after construction.
struct Harness::Parts {
  Parts(Harness& h, SimMachine& m, VideoAdapter& v, HeadlessUi& ui, SimTones& tones,
        std::map<char, std::string> drives)
      : clock(m), keyboard(m), speaker(&tones), dos("C:\\", std::move(drives)), shell([&h] { if (h.on_shell) h.on_shell(); }),
        com1(0x3F8), com2(0x2F8), com3(0x3E8), line1(m, com1), line2(m, com2), line3(m, com3),
        wiring({&com1, &com2, &com3}, {&line1, &line2, &line3}),
        platform{m, clock, v, keyboard, speaker, dos, printers, shell, ui, {&com1, &com2, &com3}, wiring} {}
  BiosClock clock;
  BiosKeyboard keyboard;
  Speaker speaker;
  Dos dos;
  Printers printers;
  SimShell shell;
  Uart8250 com1, com2, com3;
  SimSerial line1, line2, line3;  // the far ends of COM1..COM3
  SimWiring wiring;
  Platform platform;
};

Harness::Harness(HarnessOptions options) : m_options(std::move(options)) {
  char tmpl[] = "/tmp/zephtron-test-XXXXXX";
  m_dir = mkdtemp(tmpl);
  // Files are laid before the folder loses its write permission on the next line.
  if (m_options.prepare) m_options.prepare(m_dir);
  if (m_options.read_only_dir) chmod(m_dir.c_str(), 0555);
  m_machine = std::make_unique<SimMachine>(m_options.start_time);
  m_machine->set_utc(m_options.utc);
  m_video = std::make_unique<VideoAdapter>();
  m_video->set_monochrome(m_options.monochrome);
  m_ui = std::make_unique<HeadlessUi>();
  m_tones = std::make_unique<SimTones>(*m_machine);
  // An unwritable start directory: a read-only folder, or for root (who
  // writes anywhere) a sysfs folder, where creating a file fails.
  std::string start_folder = m_dir;
  if (m_options.read_only_dir && geteuid() == 0) start_folder = "/sys/kernel";
  std::map<char, std::string> drives{{'C', start_folder}};
  if (m_options.sandbox_drives) {
    m_other_drives = m_dir + ".drives";
    mkdir(m_other_drives.c_str(), 0755);
    // These letters share one folder, so A: and B: reach the same files.
    for (char letter = 'A'; letter <= 'Z'; ++letter)
      if (letter != 'C') drives[letter] = m_other_drives;
  }
  m_parts = std::make_unique<Parts>(*this, *m_machine, *m_video, *m_ui, *m_tones, std::move(drives));
  m_parts->printers.set_parallel(0, m_dir + "/lpt1.out");
  m_parts->dos.set_utc(m_options.utc);
  m_program = std::make_unique<Program>(m_parts->platform);
  m_program->start.args = m_options.args;
  m_program->start.call_sign = m_options.call_sign;
  m_program->start.call_hint = " NO STATION CALL SIGN SET -- START WITH --call YOURCALL";
  m_program->start.start_dir = "C:\\";
  m_program->start.fail_allocation = m_options.fail_allocation;
  // The start settings must be complete here, since the program thread may read them once
  // launched.
  if (m_options.start) start();
}

Harness::~Harness() {
  // The thread uses the program and the devices, so it is stopped and joined before any are
  // destroyed.
  if (m_thread.joinable()) {
    m_machine->stop();
    m_thread.join();
  }
  m_program.reset();
  // A read-only folder would refuse the removal of its entries.
  chmod(m_dir.c_str(), 0755);
  std::error_code ec;
  fs::remove_all(m_dir, ec);
  if (!m_other_drives.empty()) fs::remove_all(m_other_drives, ec);
}

void Harness::start() {
  // Read before launch() sets the flag, so a repeated start() does not run the start-up time
  // again.
  bool fresh = !m_started;
  launch();
  if (fresh && !m_options.entry) {
    // Start-up: banner (18 ticks) and the two settle waits (14 each).
    run_ticks(18 + 14 + 14 + 2);
  }
}

void Harness::launch() {
  if (m_started) return;
  m_started = true;
  m_thread = std::thread([this] {
    try {
      m_machine->begin();
      if (m_options.entry) m_options.entry(*m_program);
      else program_run(*m_program);
    } catch (const ProgramExit& e) {
      // Set only when ProgramExit is thrown; after a plain return exited() stays false and the
      // code -1.
      m_exit_code = e.code;
      m_exited = true;
    } catch (const SimulationStopped&) {
    }
    // Reached after a return, an exit or a stop alike.
    m_machine->finished();
  });
  settle();
}

void Harness::run_to_end(int64_t max_us) {
  const int64_t step = 1000000;
  // Whole one-second steps, so the limit rounds up: 1500000 runs at most 2 seconds.
  for (int64_t done = 0; done < max_us && !finished(); done += step) run_us(step);
}

void Harness::run_until_line_quiet(int quiet_s, int max_s) {
  size_t seen = serial().sent().size();
  for (int quiet = 0, waited = 0; quiet < quiet_s && waited < max_s; ++waited) {
    run_seconds(1);
    size_t now = serial().sent().size();
    // Any newly sent code starts the count of quiet seconds afresh.
    quiet = now == seen ? quiet + 1 : 0;
    seen = now;
  }
}

void Harness::run_us(int64_t us) { m_machine->run_for(us); }

// A tick is 65536 timer counts. The division drops fractions, and the added microsecond carries
// the run past the tick's boundary.
void Harness::run_ticks(int ticks) { run_us(static_cast<int64_t>(ticks) * 1000000LL * 65536 / kPitHz + 1); }

void Harness::press(uint16_t word) {
  m_parts->keyboard.press(word);
  settle();
}

void Harness::type(const std::string& text) {
  for (unsigned char c : text) {
    uint16_t word;
    // The scan code goes in the high byte and the character in the low one.
    if (c == '\r') word = 0x1C0D;
    else if (c == '\b') word = 0x0E08;
    else if (c == 27) word = 0x011B;
    else if (c == '\t') word = 0x0F09;
    else word = static_cast<uint16_t>((scan_code_of(static_cast<char>(c)) << 8) | c);
    // Keys are pressed as with Caps Lock off; Caps Lock swaps the case, so
    // pass the opposite case to get the text as written.
    if (std::isalpha(c) && (m_parts->keyboard.shift_flags() & kShiftCaps)) word ^= 0x20;
    press(word);
  }
}

void Harness::ctrl(char letter) {
  // The letter's place in the alphabet is the control code: 'o' gives 79 - 65 + 1 = 15.
  int n = std::toupper(static_cast<unsigned char>(letter)) - 'A' + 1;
  press(static_cast<uint16_t>((scan_code_of(letter) << 8) | n));
}

void Harness::receive(const std::string& bytes, int64_t spacing_us) {
  int64_t t = m_machine->now_us();
  for (unsigned char b : bytes) {
    m_machine->at(t, [this, b] {
      ring_store(*m_program, b);
      m_machine->progress();
    });
    t += spacing_us;
  }
  // No time passes here, so with a spacing the later bytes arrive only as the test runs the clock
  // on.
  settle();
}

void Harness::receive_line(const std::string& bytes, int64_t spacing_us) {
  int64_t end = serial().inject_text(m_machine->now_us(), bytes, spacing_us);
  // The clock may already have reached the end time, and a negative run is avoided.
  int64_t left = end - m_machine->now_us();
  run_us(left > 0 ? left : 0);
  settle();
}

SimWiring& Harness::wiring() { return m_parts->wiring; }

Dos& Harness::dos() { return m_parts->dos; }

SimSerial& Harness::serial(int port) {
  if (port == 0) port = m_program->link.port;
  if (port == 1) return m_parts->line1;
  if (port == 3) return m_parts->line3;
  // Any port number other than 1 or 3 ends up at COM2.
  return m_parts->line2;
}

std::string Harness::row_bytes(int r) const {
  std::string out;
  const uint8_t* p = m_video->page(m_video->active_page());
  // A cell is two bytes, character then attribute, and rows count from 1: row 2 begins at byte
  // 160.
  for (int c = 0; c < 80; ++c) out.push_back(static_cast<char>(p[((r - 1) * 80 + c) * 2]));
  return out;
}

int Harness::tones_at(int hz) const {
  int n = 0;
  // Both limits count: for 1000, tones from 998 to 1002 Hz.
  for (const ToneRecord& t : m_tones->records) n += t.hz >= hz - 2 && t.hz <= hz + 2;
  return n;
}

// A character may take several bytes in UTF-8, so columns are to be indexed in row_bytes()
// instead.
std::string Harness::row(int r) const { return cp437_to_utf8(row_bytes(r)); }

uint8_t Harness::ch(int r, int c) const { return m_video->page(m_video->active_page())[((r - 1) * 80 + c - 1) * 2]; }

uint8_t Harness::attr(int r, int c) const {
  // Row 25, column 80 gives (24 * 80 + 79) * 2 + 1 = 3999.
  return m_video->page(m_video->active_page())[((r - 1) * 80 + c - 1) * 2 + 1];
}

std::string Harness::port_text(int n) const {
  const PortRecord& r = m_program->buf.ports[n];
  return std::string(reinterpret_cast<const char*>(r.text()), r.length());
}

void Harness::set_port(int n, const std::string& text) {
  PortRecord& r = m_program->buf.ports[n];
  // Longer text is cut to the port's capacity, and the stored length matches what was copied.
  size_t len = std::min<size_t>(text.size(), kPortText);
  std::memcpy(r.text(), text.data(), len);
  r.set_length(static_cast<uint16_t>(len));
}

std::string Harness::file(const std::string& name) const {
  std::ifstream in(m_dir + "/" + name, std::ios::binary);
  std::ostringstream s;
  // A missing file yields an empty string, as an empty one does; file_exists() tells them apart.
  s << in.rdbuf();
  return s.str();
}

bool Harness::file_exists(const std::string& name) const { return fs::exists(m_dir + "/" + name); }

}  // namespace zt
