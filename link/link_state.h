#pragma once
// The serial driver's working state: the port in use, line format, the
// receive ring that the receive interrupt fills, the critical-error flag and
// the interrupt hooks taken.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace zt {

struct Program;

constexpr int kRingSize = 16384;

enum class LineCode : uint8_t { Ascii = 0, Baudot = 1 };

// The receive ring. The receive handler stores and advances the write
// index (and the read index when the ring is full); the foreground takes
// from the read index. Both hold `lock` for those few steps only, as the
// driver would disable interrupts; the indices are atomic so that an empty
// test (ring_has_data) needs no lock.
struct ReceiveRing {
  std::array<uint8_t, kRingSize> data{};
  std::atomic<uint16_t> write_index{0};  // advanced by the receive handler
  std::atomic<uint16_t> read_index{0};   // advanced by the foreground
  std::mutex lock;                       // held around a store or a take
};

struct LinkState {
  int port = 2;                    // 1 COM1, 2 COM2 (the port in use)
  uint16_t divisor = 1536;         // 115,200 / speed
  LineCode code = LineCode::Baudot;
  uint8_t ascii_lcr = 0x07;        // 0x07 ASCII8, 0x06 ASCII7
  char mode_name[7] = "BAUDOT";    // "BAUDOT", "ASCII8" or "ASCII7"
  uint8_t current_code = 0;        // last received code
  ReceiveRing ring;
  std::atomic<int> critical_error{0};
  bool unmasked_at_start = false;  // this program unmasked the port's IRQ line
  bool handler_installed = false;
  bool vectors_taken = false;      // keyboard, Ctrl-Break, Ctrl-C, critical error
  // The picture server's pass, which transmit_code runs between codes in
  // place of the terminal pass while p.term.server_on; the server sets it
  // when it starts. Empty: the terminal pass runs.
  std::function<void(Program&)> server_pass;
  std::string shown_problem;       // the line trouble shown on row 17 (empty: none)
  // While the printer is busy, print_char runs this between looks at it;
  // it returns false to give the byte up. Empty: a second's wait.
  std::function<bool(Program&)> printer_wait;
  bool printer_trouble_said = false;  // why the printer is not ready was said on row 17
  // The reason stands on row 17 as written (trouble_row) over what the row
  // held before (trouble_under), until a key or a ready printer takes it
  // away.
  bool printer_trouble_shown = false;
  uint8_t printer_trouble_row[160]{};
  uint8_t printer_trouble_under[160]{};
  bool printer_toned = false;  // the not-ready tone sounded for this failure
  std::string printer_open_error;     // why a serial printer's port did not open
};

}  // namespace zt
