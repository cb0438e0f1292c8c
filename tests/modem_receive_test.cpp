// The modulator into the demodulator in memory, and the demodulator on
// signals a sound card may bring: every code at every speed and word
// length, and at every shift whatever pauses lie between the codes, any
// sample rate from 8,000 to 96,000 Hz, clipping, a DC offset, silence,
// noise, bursts between noise, a weak station after a strong one, a signal
// off the set tones, a stop bit sent as space, and a change of speed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "platform/modem/demodulator.h"
#include "platform/modem/modulator.h"
#include "tests/modem_audio.h"

namespace zt::modem {
namespace {

struct Got {
  std::vector<uint8_t> codes;
  std::vector<bool> framing_errors;
};

// Feeds the audio in uneven pieces, as a sound card delivers them.
Got decode(Demodulator& demod, const std::vector<float>& audio) {
  Got g;
  for (size_t at = 0, piece = 1; at < audio.size(); at += piece, piece = piece * 7 % 1031 + 1)
    demod.feed(audio.data() + at, std::min(piece, audio.size() - at), [&](uint8_t c, bool fe) {
      g.codes.push_back(c);
      g.framing_errors.push_back(fe);
    });
  return g;
}

Got decode(double rate, const std::vector<float>& audio, ModemSettings tones = {}, LineFormat line = {}) {
  Demodulator demod(rate, tones, line);
  return decode(demod, audio);
}

// RYRY and the letters: every bit pattern's neighbours.
const std::vector<uint8_t> kText = {0x0A, 0x15, 0x0A, 0x15, 0x03, 0x19, 0x0E, 0x09, 0x01, 0x0D, 0x1A, 0x14,
                                    0x06, 0x0B, 0x0F, 0x12, 0x1C, 0x0C, 0x18, 0x16, 0x17, 0x0A, 0x05, 0x10};

TEST(ModemReceive, EveryCodeComesBackAtEverySpeedAndWordLength) {
  const LineFormat lines[] = {{45.45, 5, 1.5}, {50, 5, 1.5}, {75, 5, 1.5}, {110, 7, 2},
                              {135, 7, 2},     {300, 8, 2}, {45.45, 8, 2}};
  for (const LineFormat& f : lines) {
    std::vector<uint8_t> codes;
    for (int c = 0; c < (1 << f.data_bits); ++c) codes.push_back(static_cast<uint8_t>(c));
    Got got = decode(8000, afsk(8000, codes, {}, f), {}, f);
    EXPECT_EQ(got.codes, codes) << f.baud << " baud, " << f.data_bits << " bits";
    EXPECT_EQ(std::count(got.framing_errors.begin(), got.framing_errors.end(), true), 0);
  }
}

// A sender that pauses between characters (a keyboard, a program late
// with its next code): pauses of part of a bit, of a few bits and of more
// than a character. Every code comes back: a pause neither moves the next
// character's start to where a stream would put it nor puts the stream
// out of step.
TEST(ModemReceive, EveryCodeComesBackWhateverPausesLieBetweenThem) {
  const LineFormat lines[] = {{45.45, 5, 1.5}, {75, 5, 1.5}, {110, 7, 2}};
  for (const LineFormat& f : lines) {
    std::vector<uint8_t> codes;
    for (int c = 0; c < (1 << f.data_bits); ++c) codes.push_back(static_cast<uint8_t>(c));
    for (double pause : {0.3, 0.7, 1.0, 2.5, 3.0, 6.0, 7.5, 12.0}) {
      Got got = decode(8000, afsk(8000, codes, {}, f, 0.3, 0.3, {0, pause}), {}, f);
      EXPECT_EQ(got.codes, codes) << f.baud << " baud, " << pause << " bits of pause";
    }
  }
}

// The same at every speed the speed key gives with every shift the
// settings allow. Pauses of about half a bit after every other code: the
// start bit where the stream would put the next code then lies half in
// the pause, neither tone, and a receiver that takes the code for one of
// the stream, or learns the stream's period from it, loses codes. Pauses
// of a bit or more after every code from the first: a pause is told from
// a start bit before the tones' levels are known. 170 Hz at 300 baud puts
// the tones closer together than the bit rate, so that each tone's filter
// hears nearly a third of the other's energy.
TEST(ModemReceive, EveryCodeComesBackAtEverySpeedAndShiftWhateverPausesLieBetweenThem) {
  const std::vector<std::vector<double>> pauses = {{0, 0.5}, {0, 0.55}, {0, 0.6}, {1.4}, {2.5}};
  for (double baud : {45.45, 75.0, 110.0, 135.0, 300.0}) {
    for (double shift : {170.0, 200.0, 425.0, 850.0}) {
      for (LineFormat f : {LineFormat{baud, 5, 1.5}, LineFormat{baud, 5, 1}, LineFormat{baud, 8, 1}}) {
        ModemSettings tones{2125, shift, false};
        std::vector<uint8_t> codes;
        for (int c = 0; c < 24; ++c) codes.push_back(static_cast<uint8_t>(c * 37 % (1 << f.data_bits)));
        for (const std::vector<double>& p : pauses) {
          Got got = decode(8000, afsk(8000, codes, tones, f, 0.3, 0.3, p), tones, f);
          EXPECT_EQ(got.codes, codes) << baud << " baud, " << shift << " Hz, " << f.data_bits << " bits, "
                                      << p.back() << " bits of pause";
        }
      }
    }
  }
}

// A long run of one code repeats a frame that other alignments fit as
// well (a run of U in ASCII is mark and space by turns): only its first
// character tells where its characters start, and a receiver that lets
// the run's spectrum pull its tones, or lets pauses before it draw out the
// character clock, moves onto another alignment and garbles the rest. At
// every speed, shift and format, runs of codes of every kind (alternating
// bits among them), after a pause and back to back.
TEST(ModemReceive, ARunOfOneCodeComesBackAtEverySpeedShiftAndFormat) {
  const uint8_t kCodes[] = {0x00, 0xFF, 0x55, 0xAA, 0x05, 0x09, 0x0A, 0x15, 0x25, 0x29, 0x36, 0x4A};
  for (double baud : {45.45, 110.0, 300.0}) {
    for (double shift : {170.0, 200.0, 425.0, 850.0}) {
      for (LineFormat f : {LineFormat{baud, 5, 1.5}, LineFormat{baud, 5, 1}, LineFormat{baud, 6, 1},
                           LineFormat{baud, 7, 1}, LineFormat{baud, 7, 2}, LineFormat{baud, 8, 1},
                           LineFormat{baud, 8, 2}}) {
        ModemSettings tones{2125, shift, false};
        std::vector<uint8_t> done;
        for (uint8_t c : kCodes) {
          uint8_t code = static_cast<uint8_t>(c & ((1u << f.data_bits) - 1));
          if (std::find(done.begin(), done.end(), code) != done.end()) continue;
          done.push_back(code);
          // Two codes after a pause of half a bit, then the run.
          std::vector<uint8_t> codes{static_cast<uint8_t>(~code & ((1u << f.data_bits) - 1)), 0x01};
          codes.insert(codes.end(), 20, code);
          std::vector<double> pauses(codes.size(), 0.0);
          pauses[1] = 0.5;
          Got got = decode(8000, afsk(8000, codes, tones, f, 0.3, 0.3, pauses), tones, f);
          EXPECT_EQ(got.codes, codes) << baud << " baud, " << shift << " Hz, " << f.data_bits << " bits, "
                                      << f.stop_bits << " stop, code " << int(code);
        }
      }
    }
  }
}

TEST(ModemReceive, DecodesAtEverySampleRate) {
  for (double rate : {8000.0, 11025.0, 16000.0, 22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0}) {
    EXPECT_EQ(decode(rate, afsk(rate, kText)).codes, kText) << rate << " Hz";
  }
}

TEST(ModemReceive, ClippingAndADcOffsetChangeNothing) {
  std::vector<float> clipped = afsk(8000, kText);
  for (float& x : clipped) x = std::clamp(x * 20, -1.0f, 1.0f);
  EXPECT_EQ(decode(8000, clipped).codes, kText);
  std::vector<float> offset = afsk(48000, kText);
  for (float& x : offset) x += 0.4f;
  EXPECT_EQ(decode(48000, offset).codes, kText);
}

TEST(ModemReceive, SilenceAroundASignalGivesNothingButTheSignal) {
  std::vector<float> audio(10 * 8000, 0.0f);
  Demodulator demod(8000, {}, {});
  EXPECT_TRUE(decode(demod, audio).codes.empty());
  EXPECT_FALSE(demod.squelch_open());
  std::vector<float> signal = afsk(8000, kText);
  audio.insert(audio.end(), signal.begin(), signal.end());
  audio.resize(audio.size() + 10 * 8000, 0.0f);
  EXPECT_EQ(decode(demod, audio).codes, kText);
  EXPECT_FALSE(demod.squelch_open());
}

TEST(ModemReceive, NoiseAloneStaysShutAndASignalOpensTheSquelchAtOnce) {
  std::vector<float> audio(20 * 8000, 0.0f);
  add_noise(audio, 8000, 0, 7);  // noise at the level of a 0 dB signal
  Demodulator demod(8000, {}, {});
  EXPECT_TRUE(decode(demod, audio).codes.empty());
  EXPECT_FALSE(demod.squelch_open());
  EXPECT_FALSE(demod.frequency_locked());
  // Nor does noise move the tone filters from where they are set, not
  // even in the first blocks, before the frequency control's average has
  // settled.
  for (unsigned seed = 1; seed <= 40; ++seed) {
    std::vector<float> noise(5 * 8000, 0.0f);
    add_noise(noise, 8000, 0, seed);
    Demodulator fresh(8000, {}, {});
    decode(fresh, noise);
    EXPECT_NEAR(fresh.tune().mark_hz, 2125, 1) << "seed " << seed;
  }

  std::vector<float> signal = afsk(8000, kText, {}, {}, 0.2);
  add_noise(signal, 8000, 0, 8);
  Got got = decode(demod, signal);
  EXPECT_EQ(got.codes, kText);
  EXPECT_TRUE(demod.squelch_open());
}

// Returns a signal amplified by a gain in dB.
std::vector<float> amplified(std::vector<float> s, double gain_db) {
  for (float& x : s) x = static_cast<float>(x * std::pow(10, gain_db / 20));
  return s;
}

TEST(ModemReceive, BurstsAfterNoiseComeThroughWholeAndNothingElse) {
  // Ten bursts at +10 dB, each after 3 s of noise and with 0.2 s of mark
  // before its first character: the noise just before a burst and just
  // after one makes no character.
  std::vector<float> audio;
  std::vector<uint8_t> sent;
  for (int b = 0; b < 10; ++b) {
    audio.resize(audio.size() + 3 * 8000);
    std::vector<float> burst = amplified(afsk(8000, kText, {}, {}, 0.2, 0), 10);
    audio.insert(audio.end(), burst.begin(), burst.end());
    sent.insert(sent.end(), kText.begin(), kText.end());
  }
  audio.resize(audio.size() + 3 * 8000);
  add_noise(audio, 8000, 0, 12);
  EXPECT_EQ(decode(8000, audio).codes, sent);
}

TEST(ModemReceive, AWeakerStationAfterAStrongOneIsHeard) {
  // One station 20 dB above the noise, then one 20 dB weaker: after a
  // pause in which the squelch shuts, and straight after the first (the
  // squelch still open), where it is heard at the latest a second after
  // the first one ended.
  for (double pause_s : {3.0, 0.3}) {
    SCOPED_TRACE(pause_s);
    std::vector<float> audio(8000, 0.0f);
    std::vector<float> strong = amplified(afsk(8000, kText, {}, {}, 0.2, 0), 20);
    audio.insert(audio.end(), strong.begin(), strong.end());
    audio.resize(audio.size() + static_cast<size_t>(pause_s * 8000));
    std::vector<float> weak = afsk(8000, kText, {}, {}, 0.2, 0.5);
    audio.insert(audio.end(), weak.begin(), weak.end());
    add_noise(audio, 8000, 0, 13);
    Got got = decode(8000, audio);
    ASSERT_GE(got.codes.size(), kText.size());
    EXPECT_TRUE(std::equal(kText.begin(), kText.end(), got.codes.begin()));
    const size_t late = pause_s > 1 ? 0 : 6;  // a character is 0.165 s
    ASSERT_GE(got.codes.size(), 2 * kText.size() - late);
    EXPECT_TRUE(std::equal(kText.begin() + late, kText.end(), got.codes.end() - (kText.size() - late)));
    EXPECT_LE(got.codes.size(), 2 * kText.size());
  }
}

TEST(ModemReceive, TwoCarriersWithoutKeyingAreNoSignal) {
  // Steady tones on mark and space for a minute, strong and weak: nothing
  // is printed and the squelch stays shut.
  for (double snr : {20.0, 0.0}) {
    SCOPED_TRACE(snr);
    std::vector<float> audio(60 * 8000);
    for (size_t i = 0; i < audio.size(); ++i)
      audio[i] = static_cast<float>(0.5 * Modulator::kLevel *
                                    (std::sin(2 * std::numbers::pi * 2125 * i / 8000.0) +
                                     std::sin(2 * std::numbers::pi * 2295 * i / 8000.0 + 1)));
    add_noise(audio, 8000, snr, 14);
    Demodulator demod(8000, {}, {});
    EXPECT_TRUE(decode(demod, audio).codes.empty());
    EXPECT_FALSE(demod.squelch_open());
  }
}

TEST(ModemReceive, ASignalAfterTheSquelchShutStartsInLetters) {
  // A burst in figures, three seconds of noise, then a burst of letters
  // whose LTRS went unsent (or was lost as the squelch opened): the
  // squelch shutting hands on LTRS, so that the letters print as letters.
  const std::vector<uint8_t> figures = {0x1F, 0x04, 0x1B, 0x17, 0x13, 0x01, 0x04};  // "_ 123 "
  const std::vector<uint8_t> letters = {0x03, 0x19, 0x0E, 0x04, 0x09};              // "ABC D"
  std::vector<float> audio = amplified(afsk(8000, figures, {}, {}, 0.2, 0), 10);
  audio.resize(audio.size() + 3 * 8000);
  std::vector<float> second = amplified(afsk(8000, letters, {}, {}, 0.2, 0.5), 10);
  audio.insert(audio.end(), second.begin(), second.end());
  add_noise(audio, 8000, 0, 15);
  std::vector<uint8_t> expected = figures;
  expected.push_back(0x1F);
  expected.insert(expected.end(), letters.begin(), letters.end());
  EXPECT_EQ(decode(8000, audio).codes, expected);
  // In letters already, or with words of other lengths, nothing is added.
  audio = amplified(afsk(8000, letters, {}, {}, 0.2, 0), 10);
  audio.resize(audio.size() + 3 * 8000);
  add_noise(audio, 8000, 0, 16);
  EXPECT_EQ(decode(8000, audio).codes, letters);
  LineFormat ascii{110, 7, 2};
  const std::vector<uint8_t> bytes = {0x1B, 'A', 'B'};
  audio = amplified(afsk(8000, bytes, {}, ascii, 0.2, 0), 10);
  audio.resize(audio.size() + 3 * 8000);
  add_noise(audio, 8000, 0, 17);
  EXPECT_EQ(decode(8000, audio, {}, ascii).codes, bytes);
}

TEST(ModemReceive, TheTuneReportReadsTheSignalToNoiseRatioUpTo40Db) {
  // A clean signal reads as clean as it is: the noise is measured far
  // from the tones, not in the filter a bit's window is not quite on.
  std::vector<uint8_t> text;
  for (int i = 0; i < 6; ++i) text.insert(text.end(), kText.begin(), kText.end());
  for (double snr : {0.0, 20.0, 40.0}) {
    std::vector<float> audio = afsk(8000, text);
    add_noise(audio, 8000, snr, 18);
    Demodulator demod(8000, {}, {});
    decode(demod, audio);
    EXPECT_NEAR(demod.tune().snr_db, snr, 1.5) << snr << " dB";
  }
}

TEST(ModemReceive, AStopBitSentAsSpaceIsAFramingError) {
  // Six data bits where the receiver expects five: the sixth, 0, falls on
  // the stop bit. The codes after it are back in step.
  LineFormat six{45.45, 6, 1.5};
  std::vector<float> audio = afsk(8000, {0x03, 0x23}, {}, six);
  std::vector<float> more = afsk(8000, {0x19, 0x0E}, {}, {}, 0.2);
  audio.insert(audio.end(), more.begin(), more.end());
  Got got = decode(8000, audio);
  EXPECT_EQ(got.codes, (std::vector<uint8_t>{0x03, 0x03, 0x19, 0x0E}));
  EXPECT_EQ(got.framing_errors, (std::vector<bool>{true, false, false, false}));
}

TEST(ModemReceive, FindsASignalUpTo100HzOffTheSetTonesAndMeasuresIt) {
  std::vector<uint8_t> text;
  for (int i = 0; i < 5; ++i) text.insert(text.end(), kText.begin(), kText.end());
  for (double offset : {-100.0, 100.0, 37.0, 60.0}) {
    SCOPED_TRACE(offset);
    ModemSettings sent;
    sent.mark_hz += offset;
    const std::vector<float> clean = afsk(11025, text, sent);
    std::vector<float> audio = clean;
    add_noise(audio, 11025, 10, 9);
    Demodulator demod(11025, {}, {});
    Got got = decode(demod, audio);
    // Everything after the first two seconds (12 characters) is right.
    ASSERT_GE(got.codes.size(), text.size() - 12);
    std::vector<uint8_t> tail(text.end() - (text.size() - 12), text.end());
    EXPECT_TRUE(std::equal(tail.rbegin(), tail.rend(), got.codes.rbegin()));
    TuneReport t = demod.tune();
    EXPECT_TRUE(t.locked);
    EXPECT_TRUE(demod.frequency_locked());
    EXPECT_NEAR(t.mark_hz, 2125 + offset, 3);
    EXPECT_NEAR(t.space_hz, 2295 + offset, 3);
    EXPECT_NEAR(t.snr_db, 10, 3);
    // Every report from the moment the signal is heard (each 10 ms, as a
    // tuning display reads it) is near the tones, the first ones too:
    // during the mark before the first character, a single tone, as well.
    for (double snr : {10.0, 0.0}) {
      std::vector<float> noisy = clean;
      add_noise(noisy, 11025, snr, 10);
      Demodulator tuning(11025, {}, {});
      double worst = 0;
      for (size_t at = 0; at < noisy.size(); at += 110) {
        tuning.feed(noisy.data() + at, std::min<size_t>(110, noisy.size() - at), {});
        TuneReport now = tuning.tune();
        if (now.locked)
          worst = std::max({worst, std::abs(now.mark_hz - 2125 - offset), std::abs(now.space_hz - 2295 - offset)});
      }
      EXPECT_LT(worst, 5) << snr << " dB";
    }
  }
}

TEST(ModemReceive, ReversedTonesAndOtherShifts) {
  for (ModemSettings s : {ModemSettings{2125, 170, true}, ModemSettings{1275, 850, false}, ModemSettings{915, 200, true},
                          ModemSettings{2975, 425, false}}) {
    EXPECT_EQ(decode(8000, afsk(8000, kText, s), s).codes, kText) << s.mark_hz << " " << s.shift_hz;
    // Reversed against normal: every bit the other way.
    ModemSettings other = s;
    other.reverse = !s.reverse;
    EXPECT_NE(decode(8000, afsk(8000, kText, s), other).codes, kText);
  }
}

TEST(ModemReceive, TakesANewSpeedAndWordLength) {
  Demodulator demod(8000, {}, {});
  EXPECT_EQ(decode(demod, afsk(8000, kText)).codes, kText);
  LineFormat ascii{110, 8, 2};
  demod.reconfigure({}, ascii);
  std::vector<uint8_t> bytes{'C', 'Q', 0x00, 0xFF, 0x55};
  EXPECT_EQ(decode(demod, afsk(8000, bytes, {}, ascii)).codes, bytes);
}

}  // namespace
}  // namespace zt::modem
