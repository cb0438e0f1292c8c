#pragma once
// A whole program instance under a fuzz target: the test harness on the
// simulated platform with its virtual clock, every drive letter inside the
// instance's own folders, driven by operations read from the fuzz input
// (bytes received on the line or into the receive ring, keys as the
// terminal front end makes them, raw terminal bytes, time passing), and the
// program's invariants checked after every operation. A broken invariant
// ends the process with a message, which the fuzzer keeps as a crash.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/harness.h"

namespace zt::fuzz {

// Ends the process with a message: an invariant does not hold.
[[noreturn]] void fail(const std::string& what);

// The operations a target allows (bits).
enum Op : unsigned {
  kOpReceive = 1u << 0,        // bytes from the terminal unit, through the UART at the line's speed
  kOpReceiveRing = 1u << 1,    // bytes into the receive ring as the interrupt stores them (any 8 bits)
  kOpKey = 1u << 2,            // a key as the terminal front end makes it: any key, any modifiers
  kOpKeyWord = 1u << 3,        // any BIOS key word
  kOpTerminalBytes = 1u << 4,  // raw terminal input through the key decoder
  kOpWait = 1u << 5,           // time passes
  kOpAll = 0x3Fu,
};

// Returns a BIOS key word for a key with modifiers read from the input (0
// when that combination gives none), as bios_word makes them.
uint16_t key_from(FuzzedDataProvider& in);

// The files under a folder: path -> size and modification time.
using FileSnapshot = std::map<std::string, std::pair<uint64_t, int64_t>>;
FileSnapshot snapshot(const std::vector<std::string>& roots);

class FuzzProgram {
 public:
  // Virtual time one input may use at most.
  static constexpr int64_t kTimeBudgetUs = 30LL * 60 * 1000000;

  explicit FuzzProgram(HarnessOptions options);
  // With ZEPHTRON_FUZZ_SCREEN set, prints the last screen on stderr (to
  // look at what an input did).
  ~FuzzProgram();

  Harness& h() { return m_h; }
  Program& p() { return m_h.program(); }

  // Runs operations from the input until it is used up, the program has
  // ended or the time budget is spent; checks the invariants after each,
  // and the target's own (`also`) while the program runs.
  void run(FuzzedDataProvider& in, unsigned ops, const std::function<void()>& also = {});
  // One operation of those allowed.
  void step(FuzzedDataProvider& in, unsigned ops);

  // Presses a key and gives it the time of its tones.
  void key(uint16_t word);
  void keys(const std::string& text);

  // The invariants: the receive count matches what the receive buffer
  // holds; the transmitter is unkeyed while the program is in receive mode
  // (and after it has ended, with every modem line down); an ended program
  // ended through its exit with code 0.
  void check();
  // Every file added or changed since `before` lies in one of the folders
  // (host paths; a file directly in the start directory is always allowed).
  void check_files_within(const FileSnapshot& before, const std::vector<std::string>& folders);
  // The host folders the settings' path fields name (their folder parts).
  std::vector<std::string> settings_folders();
  // The instance's folders (the start directory and the other drives').
  std::vector<std::string> roots() const;

  bool ended() const { return m_h.finished(); }
  bool out_of_time() const { return m_h.now() - m_start_us > kTimeBudgetUs; }

 private:
  Harness m_h;
  int64_t m_start_us;
};

}  // namespace zt::fuzz
