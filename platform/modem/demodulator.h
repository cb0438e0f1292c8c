#pragma once
// The receive half of the sound-card terminal unit: turns AFSK audio into
// the codes a UART would receive, at its speed and word length.
//
// The audio is mixed down to complex baseband around the signal's centre
// and decimated to about 4 kHz, moved to where the frequency control
// found the signal and low-pass filtered to the pair of tones (a station
// beside it stays out of the tone filters). Each tone has a matched
// filter, a correlator over one bit, read sixteen times a bit; what each
// filter hears of the other tone through its side lobe (much, with the
// tones closer together than the bit rate) is taken out. A character's start
// is found where the filters cross from mark to space; its timing is then
// refined to the position that best explains every bit of the character,
// and, while characters follow each other without a pause, drawn towards
// the position the previous ones predict (unless the character fits
// clearly worse there: the sender paused). The timing is read against the
// signal's strength around each bit, so that it holds through a fade, a
// step of level or flutter. Each bit is decided on the two tones'
// amplitudes, each against its own level (learned afresh for each signal,
// and followed within a bit or two when it moves far), each weighed by
// its signal-to-noise ratio and against half its amplitude; the balance
// of the two tones is taken from the character itself where it has moved
// (selective fading): so a signal with one tone faded, or lost in the
// noise, still decodes. A character is noise when its tones do not stand
// out of the noise the frequency control measures (or, far weaker than
// the levels, only just); a signal that has fallen is still read. A
// character whose stop bit is space is handed on with a framing error.
//
// Automatic frequency control finds the pair of tones in an averaged
// spectrum within 150 Hz of the set frequencies (a keyed pair, whose two
// tones share the power, before a lone tone, and never the tone of a
// station beside it, nor the skirt a strong one leaves on a tone: a tone
// counts where the spectrum is highest at it) and moves the channel there;
// while a signal is read, the channel follows the tones' own frequencies
// as its bits show them instead (what is sent pulls the spectrum about).
// It also measures the noise, away from the tones. The squelch decides
// from the same spectra whether such a pair stands out of the noise; it
// only holds characters back (for at most a character time, so that the
// first ones of a signal still go through when it opens, if they are as
// strong as the signal) and never changes a decision about a bit. Two
// carriers on the tones without keying keep it shut, and so does a space
// tone alone (a station beyond the range idling on its mark; a signal of
// ours idles on mark); when it shuts after a signal in Baudot whose last
// shift was FIGS, it hands on LTRS, so that the next signal starts in
// letters. The tune report's signal-to-noise ratio has its noise measured
// far from the tones (true to about a dB up to 40 dB).
//
// Not thread-safe: the caller serialises the calls.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/modem/modem_types.h"

namespace zt::modem {

class Receiver;

class Demodulator {
 public:
  // Called for each character received: the code (the data bits) and
  // whether its stop bit was space.
  using CodeSink = std::function<void(uint8_t code, bool framing_error)>;

  Demodulator(double sample_rate, ModemSettings settings, LineFormat format);
  ~Demodulator();
  Demodulator(const Demodulator&) = delete;
  Demodulator& operator=(const Demodulator&) = delete;

  // Takes new tones or a new format; what was being received is dropped.
  void reconfigure(ModemSettings settings, LineFormat format);
  // Takes n mono samples (full scale +-1) and calls sink for each
  // character that completes in them.
  void feed(const float* mono, size_t n, const CodeSink& sink);
  // Returns what the receiver measures now.
  TuneReport tune() const;
  // Returns true while the squelch lets characters through.
  bool squelch_open() const;
  // Returns true while the frequency control holds a pair of tones (false:
  // still searching, or no line rate set).
  bool frequency_locked() const;

  double sample_rate() const { return m_rate; }

 private:
  double m_rate;
  ModemSettings m_settings;
  LineFormat m_format;
  std::unique_ptr<Receiver> m_rx;
};

}  // namespace zt::modem
