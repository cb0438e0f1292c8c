/*
 * Drives one program instance with operations decoded from the fuzz input and aborts the process
 * as soon as a check fails. run() alternates step(), which draws one permitted operation, with
 * check(), which reads the program's state directly. Key operations end in key(), which lets
 * virtual time pass after the press. For file checks, a target takes a snapshot() of roots() first
 * and later hands it to check_files_within() with the folders from settings_folders().
 */
#include "fuzz/program_driver.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "link/serial.h"
#include "platform/linux/term_keys.h"
#include "platform/uart.h"

namespace zt::fuzz {

namespace fs = std::filesystem;

// abort() runs no destructors, so the screen dump in ~FuzzProgram does not appear after a broken
// invariant.
void fail(const std::string& what) {
  std::fprintf(stderr, "INVARIANT BROKEN: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

uint16_t key_from(FuzzedDataProvider& in) {
  Key k;
  k.name = static_cast<KeyName>(in.ConsumeIntegralInRange<int>(0, static_cast<int>(KeyName::Esc)));
  k.mods = in.ConsumeIntegral<uint8_t>() & (kModShift | kModAlt | kModCtrl);
  if (k.name == KeyName::Char) {
    // Mostly ASCII, now and then any Latin-1 or wider character.
    uint8_t c = in.ConsumeIntegral<uint8_t>();
    // 240 of the 256 byte values drop their top bit, so 0xC1 gives 0x41, 'A'; the last 16 draw a
    // wider character.
    k.ch = c < 0xF0 ? (c & 0x7F) : in.ConsumeIntegralInRange<char32_t>(0x80, 0x2FFF);
  }
  return bios_word(k);
}

// Errors go to ec instead of throwing: a root that can't be opened adds nothing, and a failed
// increment ends the walk of that root alone. lstat records a symbolic link itself, not its
// target.
FileSnapshot snapshot(const std::vector<std::string>& roots) {
  FileSnapshot files;
  for (const std::string& root : roots) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
      struct stat st;
      if (lstat(it->path().c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
      files[it->path().string()] = {static_cast<uint64_t>(st.st_size),
                                    static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
    }
  }
  return files;
}

namespace {

HarnessOptions sandboxed(HarnessOptions o) {
  o.sandbox_drives = true;
  return o;
}

// Ports count from 1, the com array from 0. A port without a UART reads as all lines down.
uint8_t port_mcr(Program& p) {
  Uart8250* u = p.pf.com[p.link.port - 1];
  return u ? u->modem_control() : 0;
}

// Returns whether `path` lies in `folder` (or below it).
bool inside(const std::string& path, const std::string& folder) {
  if (folder.empty()) return false;
  // The closing slash keeps /a/PIX from matching /a/PIX2/X.TXT.
  std::string f = folder.back() == '/' ? folder : folder + "/";
  return path.compare(0, f.size(), f) == 0;
}

}  // namespace

// m_h is declared before m_start_us, so the clock is read once the harness exists and its
// construction is not charged to the time budget.
FuzzProgram::FuzzProgram(HarnessOptions options) : m_h(sandboxed(std::move(options))), m_start_us(m_h.now()) {}

FuzzProgram::~FuzzProgram() {
  if (!std::getenv("ZEPHTRON_FUZZ_SCREEN")) return;
  for (int r = 1; r <= 25; ++r) std::fprintf(stderr, "%2d|%s|\n", r, m_h.row(r).c_str());
  std::fprintf(stderr, "virtual time %.1f s, %zu codes sent\n", (m_h.now() - m_start_us) / 1e6, m_h.serial().sent().size());
}

std::vector<std::string> FuzzProgram::roots() const { return {m_h.dir(), m_h.other_drives_dir()}; }

void FuzzProgram::key(uint16_t word) {
  m_h.press(word);
  m_h.run_ticks(6);  // longer than the longest tone
}

void FuzzProgram::keys(const std::string& text) {
  for (char c : text) {
    m_h.type(std::string(1, c));
    m_h.run_ticks(6);
  }
}

void FuzzProgram::step(FuzzedDataProvider& in, unsigned ops) {
  std::vector<unsigned> allowed;
  // ops must hold at least one Op bit: with an empty list, allowed.size() - 1 would wrap round.
  for (unsigned bit = 1; bit <= kOpAll; bit <<= 1)
    if (ops & bit) allowed.push_back(bit);
  switch (allowed[in.ConsumeIntegralInRange<size_t>(0, allowed.size() - 1)]) {
    case kOpReceive: {
      std::string bytes = in.ConsumeRandomLengthString(64);
      if (!bytes.empty()) m_h.receive_line(bytes);
      break;
    }
    case kOpReceiveRing:
      m_h.receive(in.ConsumeRandomLengthString(64));
      break;
    case kOpKey:
      if (uint16_t word = key_from(in)) key(word);
      break;
    case kOpKeyWord:
      key(in.ConsumeIntegral<uint16_t>());
      break;
    case kOpTerminalBytes: {
      // A new decoder each time, so no partial sequence carries over into a later operation.
      // expire() adds to the same event list, so its events are handled here too.
      KeyDecoder decoder;
      std::vector<InputEvent> events;
      std::string bytes = in.ConsumeRandomLengthString(32);
      // One byte of flags: 8-bit characters as Alt keys or as text (bit 0),
      // a palette reply awaited or not (bit 1).
      const uint8_t flags = in.ConsumeIntegral<uint8_t>();
      decoder.set_eight_bit_alt(flags & 1);
      decoder.expect_palette_reply(flags & 2);
      decoder.feed(bytes, 0, events);
      decoder.expire(KeyDecoder::kEscTimeoutUs, events);
      for (const InputEvent& e : events) {
        // An earlier key of this batch may have ended the program; the remaining events are then
        // dropped.
        if (m_h.finished()) break;
        if (e.kind == InputEvent::Kind::Key) key(e.word);
      }
      break;
    }
    case kOpWait:
      m_h.run_ticks(in.ConsumeIntegralInRange<int>(0, 1200));  // up to about a minute
      break;
  }
}

void FuzzProgram::run(FuzzedDataProvider& in, unsigned ops, const std::function<void()>& also) {
  auto checks = [&] {
    check();
    if (also && !ended()) also();
  };
  // Checks the state the target set up, even when no input is left for an operation.
  checks();
  while (in.remaining_bytes() > 0 && !ended() && !out_of_time()) {
    step(in, ops);
    checks();
  }
}

void FuzzProgram::check() {
  Program& p = this->p();
  if (m_h.finished()) {
    if (!m_h.exited() || m_h.exit_code() != 0) fail("the program ended other than through its exit");
    if (port_mcr(p) != 0) fail("modem lines left up at the end");
    return;
  }
  const RecvBuffer& r = p.buf.recv;
  if (!r.wrapped && (r.received != r.write_pos || r.oldest_pos != 0))
    fail("receive count " + std::to_string(r.received) + " but the buffer holds " + std::to_string(r.write_pos));
  // Once wrapped, the oldest character sits one slot past the write position: with write_pos at
  // kRecvLast, oldest_pos must be 0.
  if (r.wrapped && r.oldest_pos != (r.write_pos + 1) % (kRecvLast + 1)) fail("receive buffer ends out of step");
  if (r.write_pos > kRecvLast || r.oldest_pos > kRecvLast) fail("receive buffer position out of range");
  if (p.term.tx_state == kTxReceive && !p.term.server_on && (port_mcr(p) & kMcrRts))
    fail("transmitter keyed in receive mode");
}

std::vector<std::string> FuzzProgram::settings_folders() {
  const SettingTexts& t = p().cfg.text;
  std::vector<std::string> folders;
  for (const char* field : {t.pix_load_path, t.recv_save_path, t.autosave_path, t.directory_path, t.delete_path,
                            t.server_error_path, t.server_log_path, t.server_msg_path, t.server_pix_path}) {
    // strnlen stops at the field's size, so a field without a terminator is not read past its end.
    std::string dos(field, strnlen(field, kPathField));
    if (dos.empty()) continue;
    std::string host = m_h.dos().host_path(dos);
    bool folder_named = dos.back() == '\\' || dos.back() == '/' || dos.back() == ':';
    // A setting ending in a separator or colon is kept whole; otherwise the file name is cut off,
    // so /d/PIX/LOG.TXT leaves /d/PIX/. A host path with no slash leaves an empty string, which
    // inside() never matches.
    folders.push_back(folder_named ? host : host.substr(0, host.rfind('/') + 1));
  }
  return folders;
}

// Walks only the files present now, so a deleted file goes unnoticed. A rewrite that keeps the
// size still shows through the modification time.
void FuzzProgram::check_files_within(const FileSnapshot& before, const std::vector<std::string>& folders) {
  for (const auto& [path, stamp] : snapshot(roots())) {
    auto it = before.find(path);
    if (it != before.end() && it->second == stamp) continue;
    if (fs::path(path).parent_path() == fs::path(m_h.dir())) continue;
    bool allowed = false;
    for (const std::string& f : folders) allowed = allowed || inside(path, f);
    if (!allowed) fail("file written outside the folders the settings name: " + path);
  }
}

}  // namespace zt::fuzz
