#pragma once
// Test signals for the modem benchmarks and how they are scored: random
// Baudot text as AFSK through the modulator, on an HF channel (two-path
// fading, steps of level, a second station beside it) or none, white
// Gaussian noise at a signal-to-noise ratio measured in 3 kHz, written as
// WAV files that both our demodulator and minimodem read; character error
// rates by edit distance between the codes sent and the codes decoded;
// and the ideal noncoherent FSK figure beside them.
#include <cstdint>
#include <string>
#include <vector>

#include "bench/hf_channel.h"
#include "platform/modem/modem_types.h"

namespace zt::bench {

constexpr int kBenchRate = 8000;

// How a test signal is made.
struct SignalPlan {
  int chars = 2000;
  double snr_db = 0;          // in 3 kHz; the noise is left out above 90
  uint64_t seed = 1;
  double offset_hz = 0;       // both tones moved from where the receiver is set
  double baud_error = 0;      // relative: 0.02 sends 2 % fast
  double mark_gain_db = 0;    // each tone's level against the other's
  double space_gain_db = 0;
  double lead_s = 0.2;        // mark before the first character
  double tail_s = 0.5;        // mark after the last
  double quiet_s = 0;         // noise alone before the signal
  int bursts = 1;             // times quiet, lead, characters and tail follow
  int rate = kBenchRate;
  // The codes to send instead of random letters (one burst).
  std::vector<uint8_t> codes;
  // HF channel: two-path fading; a level that steps down by step_db and
  // back every step_s seconds from the first character on, for both tones
  // or one (steps_of 'm' or 's'); a second station of random letters with
  // its centre neighbour_hz from this one's, neighbour_db above it. With
  // any of these the signal-to-noise ratio is that of the signal at its
  // full level and without fading (the mean of the faded one).
  const FadingProfile* fading = nullptr;
  double step_db = 0;
  double step_s = 3.1;
  char steps_of = 'b';
  double neighbour_hz = 0;
  double neighbour_db = 0;
};

struct Signal {
  std::vector<uint8_t> codes;      // what was sent
  std::vector<double> stop_ends;   // where each character's last stop bit ends, in seconds
  std::vector<double> burst_starts;  // where each burst's signal starts, in seconds
  std::vector<float> samples;      // as written to the file (16-bit)
  std::string path;                // the WAV file
};

// Returns random codes for letters and space (no shift codes, so that a
// decoder's shift state cannot turn one error into many).
std::vector<uint8_t> random_letters(int count, uint64_t seed);

// Makes the signal, writes it as dir/name.wav and returns it.
Signal make_signal(const SignalPlan& plan, const std::string& dir, const std::string& name);

// Adds white Gaussian noise of the given power a sample.
void add_noise(std::vector<float>& s, double power, uint64_t seed);

// Returns the codes our demodulator decodes from the file (each time the
// squelch lets one through), with where each came, in samples.
struct Decoded {
  std::vector<uint8_t> codes;
  std::vector<int64_t> at;
};
Decoded decode_ours(const std::string& path, const modem::ModemSettings& settings = {});

// Returns the codes minimodem decodes from the file, mapped back from its
// text through both shifts' tables; empty with *ran false when minimodem
// is not installed.
std::vector<uint8_t> decode_minimodem(const std::string& path, bool* ran);
// The text it prints from the file, as it prints it.
std::string minimodem_text(const std::string& path, bool* ran);
bool have_minimodem();

// Returns the edit distance between sent and received over the length
// sent, in per cent. With skip_sent, the first skip_sent codes sent and
// whatever came out before them are not counted.
double char_error_pct(const std::vector<uint8_t>& sent, const std::vector<uint8_t>& got, size_t skip_sent = 0);

// Returns the character error rate of ideal noncoherent FSK, in per cent:
// bit error 1/2 exp(-Eb/2N0), six deciding bits a character.
double ideal_cer_pct(double snr_db_3k, double baud = 45.45);

// A fresh folder for the files, removed with its owner.
struct BenchDir {
  std::string path;
  BenchDir();
  ~BenchDir();
};

}  // namespace zt::bench
