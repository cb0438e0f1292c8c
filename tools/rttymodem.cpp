// rttymodem: the sound-card terminal unit's modem on its own, for files
// and pipes. It decodes AFSK RTTY from a WAV file to text, or turns text
// into an AFSK WAV file, with the demodulator and modulator the program
// runs behind its COM ports.
//
//   rttymodem --rx FILE.wav|- [--tune] [--waterfall OUT.png] [options]
//                                                   decoded text on standard output
//   rttymodem --tx [-o FILE.wav] [options]          text from standard input
//   options: --baud 45|50|75|110|135|300|...  --mark HZ  --shift HZ  --reverse
//            --code baudot|ascii7|ascii8  --rate HZ (transmit sample rate)
//   rttymodem --help | --version
//
// A speed is a UART speed, as the program sets it: 45 is the divisor of
// 45 baud, which the modem sends at 45.45 baud; other speeds come out at
// 115,200 / divisor (110 is 110.03 baud); a speed with a fraction (45.45)
// is taken as it is, up to 600 baud. The tones must be at least half the
// speed apart (170 Hz serves to 340 baud). --mark is the mark tone;
// --reverse puts space below it. Baudot is ITA2 letters with
// United States figures, 1.5 stop bits; ASCII has 7 or 8 data bits and 2
// stop bits.
//
// Text to Baudot: letters are folded to upper case, LTRS starts the
// signal, shifts go out where needed and LTRS again after a space in
// figures; a line end is CR LF; characters without a code are left out.
// Baudot to text: the shift codes switch the table, a space goes back to
// letters (as the program's receive does: a sender's LTRS after a space
// in figures, or a FIGS lost in the noise, costs no more than a word), CR
// LF is a line end and a CR alone stays a CR. ASCII bytes go through as they are, with the
// eighth bit dropped in ascii7.
//
// With --tune the decoded text is not printed; instead, once a second of
// audio, a line gives the measured mark and space tones and the
// signal-to-noise ratio in 3 kHz.
//
// With --waterfall OUT.png the whole recording's waterfall is written as a
// picture besides: the spectrum from 300 to 3,000 Hz as the tuning
// display shows it, top to bottom in time, with the scale, the time from
// the start and the decoded text beside it at the times it came.
//
// The transmitted file starts with half a second of mark and ends after
// the last stop bit.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "config/version.h"
#include "link/codes.h"
#include "link/serial.h"
#include "platform/linux/png_file.h"
#include "platform/linux/wav_file.h"
#include "platform/modem/demodulator.h"
#include "platform/modem/modulator.h"
#include "platform/tuning/spectrum_tap.h"
#include "platform/tuning/waterfall_image.h"
#include "platform/uart.h"

namespace {

using zt::modem::LineFormat;
using zt::modem::ModemSettings;

enum class Code { Baudot, Ascii7, Ascii8 };

struct Options {
  bool rx = false, tx = false, tune = false;
  std::string in, out = "-";
  std::string waterfall;  // with --rx: the picture to write
  double baud = 45;
  Code code = Code::Baudot;
  ModemSettings modem;
  int rate = 8000;
};

LineFormat format_for(const Options& o) {
  uint8_t lcr = zt::kLcrStopBits;  // 1.5 stop bits with 5 data bits, else 2
  if (o.code == Code::Ascii7) lcr |= 2;
  if (o.code == Code::Ascii8) lcr |= 3;
  if (o.baud == std::floor(o.baud) && o.baud <= zt::kUartClockDiv16)
    return zt::modem::line_format(zt::divisor_for(static_cast<uint16_t>(o.baud)), lcr);
  LineFormat f = zt::modem::line_format(zt::divisor_for(45), lcr);
  f.baud = o.baud;
  return f;
}

// Returns the Baudot code of a character in a shift's table, or -1.
int baudot_code(const char* table, char c) {
  for (int i = 0; i < 26; ++i)
    if (table[i] == c) return zt::kBaudotCodes[i];
  return -1;
}

// Text to codes, a character at a time.
class TextEncoder {
 public:
  explicit TextEncoder(Code code) : m_code(code) {}
  void put(unsigned char c, std::vector<uint8_t>& out) {
    if (m_code == Code::Ascii8) return out.push_back(c);
    if (m_code == Code::Ascii7) return out.push_back(c & 0x7F);
    if (!m_started) {
      out.push_back(zt::kBaudotLtrs);
      m_started = true;
    }
    if (c == '\n') {
      out.push_back(zt::kBaudotCr);
      out.push_back(zt::kBaudotLf);
      return;
    }
    if (c == '\r') return out.push_back(zt::kBaudotCr);
    if (c == ' ') {
      out.push_back(zt::kBaudotSpace);
      if (m_figures) shift(false, out);
      return;
    }
    char up = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    if (int letter = baudot_code(zt::kBaudotLetters, up); letter >= 0) {
      if (m_figures) shift(false, out);
      out.push_back(static_cast<uint8_t>(letter));
    } else if (int figure = baudot_code(zt::kBaudotFigures, up); figure >= 0) {
      if (!m_figures) shift(true, out);
      out.push_back(static_cast<uint8_t>(figure));
    }
  }

 private:
  void shift(bool figures, std::vector<uint8_t>& out) {
    out.push_back(figures ? zt::kBaudotFigs : zt::kBaudotLtrs);
    m_figures = figures;
  }
  Code m_code;
  bool m_started = false, m_figures = false;
};

// Codes to text.
class TextDecoder {
 public:
  explicit TextDecoder(Code code) : m_code(code) {}
  void put(uint8_t code, std::string& out) {
    if (m_code != Code::Baudot) return out.push_back(static_cast<char>(code));
    switch (code) {
      case zt::kBaudotLtrs: m_figures = false; return;
      case zt::kBaudotFigs: m_figures = true; return;
      case zt::kBaudotBlank: return;
      case zt::kBaudotCr: ++m_crs; return;
      case zt::kBaudotLf: m_crs = 0; return out.push_back('\n');
      default: break;
    }
    out.append(m_crs, '\r');
    m_crs = 0;
    if (code == zt::kBaudotSpace) {
      m_figures = false;
      return out.push_back(' ');
    }
    for (int i = 0; i < 26; ++i)
      if (zt::kBaudotCodes[i] == code) return out.push_back(m_figures ? zt::kBaudotFigures[i] : zt::kBaudotLetters[i]);
  }
  // The CRs held back at the end.
  void finish(std::string& out) {
    out.append(m_crs, '\r');
    m_crs = 0;
  }

 private:
  Code m_code;
  bool m_figures = false;
  int m_crs = 0;  // CRs not yet known to start a line end
};

// Returns why the picture could not be written where it is to go (a folder
// missing or not writable, a file not writable), or an empty string; asked
// before the recording is read, since a long one takes a while.
std::string unwritable(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const bool ok = access(path.c_str(), F_OK) == 0 ? access(path.c_str(), W_OK) == 0 : access(folder.c_str(), W_OK) == 0;
  return ok ? "" : path + ": " + std::strerror(errno);
}

int receive(const Options& o) {
  if (!o.waterfall.empty()) {
    if (std::string why = unwritable(o.waterfall); !why.empty()) {
      std::fprintf(stderr, "rttymodem: %s\n", why.c_str());
      return 1;
    }
  }
  zt::WavReader in;
  if (std::string why = in.open(o.in); !why.empty()) {
    std::fprintf(stderr, "rttymodem: %s\n", why.c_str());
    return 1;
  }
  const int rate = in.sample_rate();
  zt::modem::Demodulator demod(rate, o.modem, format_for(o));
  TextDecoder decoder(o.code);
  std::string text;
  // For the picture: the spectrum's lines, and each character with the
  // time it was decoded (to the piece of samples it completed in).
  zt::tuning::WaterfallRecord picture;
  std::unique_ptr<zt::tuning::SpectrumTap> tap;
  int64_t samples_fed = 0;
  if (!o.waterfall.empty()) {
    // About 5 Hz a pixel.
    const int bins = static_cast<int>((picture.span.high_hz - picture.span.low_hz) / 5);
    tap = std::make_unique<zt::tuning::SpectrumTap>(rate, picture.span, bins);
    picture.line_seconds = zt::tuning::SpectrumTap::kLineSeconds;
    picture.mark_hz = zt::modem::mark_tone_hz(o.modem);
    picture.space_hz = zt::modem::space_tone_hz(o.modem);
  }
  auto sink = [&](uint8_t code, bool) {
    const size_t before = text.size();
    decoder.put(code, text);
    if (tap)
      for (size_t i = before; i < text.size(); ++i)
        picture.text.push_back({static_cast<double>(samples_fed) / rate, text[i]});
  };
  std::vector<float> buf(4096);
  int64_t until_report = rate;
  auto report = [&] {
    zt::modem::TuneReport t = demod.tune();
    if (t.locked) std::printf("mark %7.1f Hz  space %7.1f Hz  S/N %5.1f dB\n", t.mark_hz, t.space_hz, t.snr_db);
    else std::printf("mark %7.1f Hz  space %7.1f Hz  no signal\n", t.mark_hz, t.space_hz);
    std::fflush(stdout);
  };
  auto flush_text = [&] {
    if (!o.tune && !text.empty()) {
      std::fwrite(text.data(), 1, text.size(), stdout);
      std::fflush(stdout);
    }
    text.clear();
  };
  // Pieces of 10 ms for the text's times in the picture.
  const size_t most = tap ? std::max<size_t>(1, static_cast<size_t>(rate / 100)) : buf.size();
  for (;;) {
    size_t n = in.read(buf.data(), buf.size());
    if (n == 0) break;
    for (size_t at = 0; at < n;) {
      size_t piece = std::min(o.tune ? std::min<size_t>(n - at, until_report) : n - at, most);
      samples_fed += static_cast<int64_t>(piece);
      if (tap)
        tap->feed(buf.data() + at, piece,
                  [&](const uint8_t* levels, int bins) { picture.lines.emplace_back(levels, levels + bins); });
      demod.feed(buf.data() + at, piece, sink);
      at += piece;
      if (o.tune && (until_report -= piece) == 0) {
        report();
        until_report = rate;
      }
    }
    flush_text();
  }
  // Silence after the end lets the last character complete.
  std::vector<float> tail(static_cast<size_t>(rate * 2 * format_for(o).char_bits() / format_for(o).baud));
  demod.feed(tail.data(), tail.size(), sink);
  decoder.finish(text);
  flush_text();
  if (in.truncated())
    std::fprintf(stderr, "rttymodem: %s is cut short; decoded up to where it ends\n",
                 o.in == "-" ? "standard input" : o.in.c_str());
  if (tap) {
    if (picture.lines.empty()) {
      std::fprintf(stderr, "rttymodem: %s: the recording is too short for a picture\n", o.waterfall.c_str());
      return 1;
    }
    char title[160];
    std::snprintf(title, sizeof title, "%s  MARK %.0f HZ  SHIFT %.0f HZ%s  %.2f BAUD  %d HZ",
                  o.in == "-" ? "STANDARD INPUT" : o.in.substr(o.in.rfind('/') + 1).c_str(), o.modem.mark_hz,
                  o.modem.shift_hz, o.modem.reverse ? " REVERSE" : "", format_for(o).baud, rate);
    picture.title = title;
    if (std::string why = zt::write_png(o.waterfall, zt::tuning::waterfall_image(picture)); !why.empty()) {
      std::fprintf(stderr, "rttymodem: %s\n", why.c_str());
      return 1;
    }
  }
  return 0;
}

int transmit(const Options& o) {
  std::vector<uint8_t> codes;
  TextEncoder encoder(o.code);
  for (int c; (c = std::getchar()) != EOF;) encoder.put(static_cast<unsigned char>(c), codes);

  zt::modem::Modulator mod(o.rate, o.modem, format_for(o));
  std::vector<float> audio;
  auto render = [&](size_t n) {
    size_t at = audio.size();
    audio.resize(at + n);
    mod.render(audio.data() + at, n);
  };
  mod.set_carrier(true);
  render(static_cast<size_t>(o.rate / 2));
  for (uint8_t c : codes) mod.send(c);
  mod.set_carrier(false);  // off once the last stop bit has gone
  while (!mod.ready()) render(64);
  // The last few samples: the rest of the bit period and the fall of the tone.
  size_t fall = static_cast<size_t>(std::ceil(zt::modem::Modulator::kRampSeconds * o.rate)) + 1;
  render(fall);
  while (!audio.empty() && audio.back() == 0) audio.pop_back();
  if (std::string why = zt::write_wav(o.out, o.rate, audio); !why.empty()) {
    std::fprintf(stderr, "rttymodem: %s\n", why.c_str());
    return 1;
  }
  return 0;
}

constexpr const char* kSynopsis =
    "Usage: rttymodem --rx FILE.wav|- [--tune] [--waterfall OUT.png] [OPTION]...\n"
    "       rttymodem --tx [-o FILE.wav] [OPTION]...\n";

// Says what is wrong and how the tool is called, on standard error.
int usage(const std::string& why) {
  std::fprintf(stderr, "rttymodem: %s\n%sTry 'rttymodem --help' for more.\n", why.c_str(), kSynopsis);
  return 2;
}

int help() {
  std::printf(
      "%s"
      "The sound-card modem on its own: decodes AFSK radio-teletype from a WAV\n"
      "file to text, or turns text into an AFSK WAV file.\n"
      "\n"
      "  --rx FILE          decode FILE (a WAV file, - for standard input); the\n"
      "                       text goes to standard output\n"
      "  --tune             with --rx: print the measured tones and the\n"
      "                       signal-to-noise ratio once a second instead\n"
      "  --waterfall FILE   with --rx: also write the recording's waterfall, its\n"
      "                       scale and the decoded text's times as a PNG picture\n"
      "  --tx               turn standard input into a signal\n"
      "  -o FILE            with --tx: write the WAV file FILE (default: standard\n"
      "                       output)\n"
      "  --baud SPEED       the UART speed, 10 to 600 (default 45: 45.45 baud)\n"
      "  --mark HZ          the mark tone, 300 to 3000 (default 2125)\n"
      "  --shift HZ         the tones' distance, 50 to 1000 and at least half the\n"
      "                       speed (default 170)\n"
      "  --reverse          space below mark (mark stays the --mark tone)\n"
      "  --code CODE        baudot (the default), ascii7 or ascii8\n"
      "  --rate HZ          with --tx: the sample rate, 8000 to 96000 (default 8000)\n"
      "  -h, --help         show this text and exit\n"
      "  --version          show the version and exit\n",
      kSynopsis);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    auto number = [&](double lo, double hi, double* out) {
      const char* v = value();
      char* end = nullptr;
      double x = v ? std::strtod(v, &end) : 0;
      if (!v || *end || !(x >= lo && x <= hi)) return false;
      *out = x;
      return true;
    };
    double x;
    if (a == "--rx") {
      const char* v = value();
      if (!v) return usage("--rx needs a WAV file or -");
      o.rx = true;
      o.in = v;
    } else if (a == "--tx") {
      o.tx = true;
    } else if (a == "-o") {
      const char* v = value();
      if (!v) return usage("-o needs a file name");
      o.out = v;
    } else if (a == "--tune") {
      o.tune = true;
    } else if (a == "--waterfall") {
      const char* v = value();
      if (!v) return usage("--waterfall needs a file name");
      o.waterfall = v;
    } else if (a == "--reverse") {
      o.modem.reverse = true;
    } else if (a == "--baud") {
      if (!number(10, 600, &o.baud)) return usage("--baud needs a speed from 10 to 600");
    } else if (a == "--mark") {
      if (!number(300, 3000, &o.modem.mark_hz)) return usage("--mark needs a frequency from 300 to 3000 Hz");
    } else if (a == "--shift") {
      if (!number(50, 1000, &o.modem.shift_hz)) return usage("--shift needs a shift from 50 to 1000 Hz");
    } else if (a == "--rate") {
      if (!number(zt::kWavMinRate, 96000, &x)) return usage("--rate needs a sample rate from 8000 to 96000");
      o.rate = static_cast<int>(x);
    } else if (a == "--code") {
      const char* v = value();
      std::string c = v ? v : "";
      if (c == "baudot") o.code = Code::Baudot;
      else if (c == "ascii7") o.code = Code::Ascii7;
      else if (c == "ascii8") o.code = Code::Ascii8;
      else return usage("--code needs baudot, ascii7 or ascii8");
    } else if (a == "--help" || a == "-h") {
      return help();
    } else if (a == "--version") {
      std::printf("rttymodem %s\n", zt::kVersion);
      return 0;
    } else {
      return usage("unknown argument " + a);
    }
  }
  if (o.rx == o.tx) return usage("give one of --rx and --tx");
  if (o.tx && !o.waterfall.empty()) return usage("--waterfall goes with --rx");
  // Closer tones are not told apart within a bit.
  if (o.modem.shift_hz < format_for(o).baud / 2) return usage("the shift must be at least half the speed");
  const double high = std::max(zt::modem::mark_tone_hz(o.modem), zt::modem::space_tone_hz(o.modem));
  const double low = std::min(zt::modem::mark_tone_hz(o.modem), zt::modem::space_tone_hz(o.modem));
  if (high + 100 > (o.tx ? o.rate : zt::kWavMaxRate) / 2.0) return usage("the tones do not fit under half the sample rate");
  if (low < zt::modem::kLowestToneHz) return usage("with --reverse the space tone (mark minus shift) must be at least 100 Hz");
  return o.rx ? receive(o) : transmit(o);
}
