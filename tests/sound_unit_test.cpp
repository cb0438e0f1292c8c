// The sound-card terminal unit behind a UART, driven sample by sample in
// memory: RTS and DTR give the signal, the Morse tone and silence where
// they change; each code takes its character time at the speed and word
// length the UART sets and the next follows without a gap; received tones
// reach the receive register with a framing error for a broken stop bit;
// the push-to-talk follows RTS and lets go only after the last stop bit,
// and a keying line in trouble is keyed again.
#include "platform/sound_unit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "platform/tuning/tuning_model.h"
#include "tests/serial_test_util.h"

namespace zt {
namespace {

constexpr double kRate = 8000;

// Returns the power of one frequency over a stretch of samples.
double power_at(const std::vector<float>& x, size_t from, size_t to, double hz) {
  double w = 2 * std::numbers::pi * hz / kRate, s1 = 0, s2 = 0;
  for (size_t i = from; i < to; ++i) {
    double s = x[i] + 2 * std::cos(w) * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  return (s1 * s1 + s2 * s2 - 2 * std::cos(w) * s1 * s2) / double(to - from);
}

enum class Heard { kSilence, kMark, kSpace, kCentre };

// Returns which of the unit's tones fills a stretch (silence: every sample 0).
Heard heard(const std::vector<float>& x, size_t from, size_t to) {
  bool silent = true;
  for (size_t i = from; i < to; ++i) silent = silent && x[i] == 0.0f;
  if (silent) return Heard::kSilence;
  double m = power_at(x, from, to, 2125), s = power_at(x, from, to, 2295), c = power_at(x, from, to, 2210);
  if (m > 10 * s && m > 10 * c) return Heard::kMark;
  if (s > 10 * m && s > 10 * c) return Heard::kSpace;
  if (c > 10 * m && c > 10 * s) return Heard::kCentre;
  return Heard::kSilence;  // a mixture: nothing clean
}

// A push-to-talk stand-in that keeps every request, and reports trouble
// when told to.
struct RecordingPtt : PushToTalk {
  std::vector<bool> calls;
  std::string trouble;
  void set(bool keyed) override { calls.push_back(keyed); }
  std::string problem() const override { return trouble; }
};

// A UART set up as the program sets it up, the unit behind it at 8 kHz.
struct Station {
  testing_serial::WakeMachine machine;
  Uart8250 uart{0x2F8};
  RecordingPtt& ptt = *new RecordingPtt;  // owned by the unit
  SoundUnit unit{uart, machine, modem::ModemSettings{}, std::unique_ptr<PushToTalk>(&ptt)};
  std::vector<float> out;  // everything rendered

  explicit Station(uint16_t divisor = 2560, uint8_t lcr = kLcrStopBits) {
    unit.set_capture_rate(kRate);
    unit.set_playback_rate(kRate);
    uart.attach(&unit);
    testing_serial::setup_uart(uart, divisor, lcr);
  }
  ~Station() { uart.attach(nullptr); }
  void mcr(uint8_t lines) { uart.out(kUartMcr, kMcrOut2 | lines); }
  void render(size_t n) {
    size_t at = out.size();
    out.resize(at + n);
    unit.playback(out.data() + at, n);
  }
  // Renders a sample at a time until the transmitter is empty; returns the
  // samples it took.
  size_t render_until_sent() {
    size_t n = 0;
    while (!(uart.line_status() & kLsrTxEmpty) && n < 100000) {
      render(1);
      ++n;
    }
    return n;
  }
};

TEST(SoundUnit, RtsAndDtrGiveTheSignalTheMorseToneAndSilenceWhereTheyChange) {
  Station st;
  st.render(800);  // nothing keyed: silence
  st.mcr(kMcrRts);
  st.render(800);  // carrier: mark
  st.mcr(kMcrRts | kMcrDtr);
  st.render(800);  // Morse key down: the centre tone
  st.mcr(kMcrRts);
  st.render(800);  // key up: mark again
  st.uart.out(kUartRbr, 0x00);  // a code: start bit and data bits space
  st.render(800);
  st.mcr(0);  // RTS down while the code is on the line: it is finished
  size_t rest = st.render_until_sent();
  st.render(800);  // then silence
  st.mcr(kMcrDtr);
  st.render(800);  // the Morse tone alone
  st.mcr(0);
  st.render(800);

  // Each stretch, less the tones' rise and fall (4 ms) at its edges.
  auto at = [&](size_t from, size_t to) { return heard(st.out, from + 40, to - 40); };
  EXPECT_EQ(at(0, 800), Heard::kSilence);
  EXPECT_EQ(at(800, 1600), Heard::kMark);
  EXPECT_EQ(at(1600, 2400), Heard::kCentre);
  EXPECT_EQ(at(2400, 3200), Heard::kMark);
  EXPECT_EQ(at(3200, 3200 + 1056), Heard::kSpace);  // start + 5 data bits, 176 samples each
  EXPECT_EQ(at(3200 + 1056, 3200 + 800 + rest), Heard::kMark);  // 1.5 stop bits
  size_t end = 3200 + 800 + rest;
  EXPECT_EQ(at(end, end + 800), Heard::kSilence);
  EXPECT_EQ(at(end + 800, end + 1600), Heard::kCentre);
  EXPECT_EQ(at(end + 1600, end + 2400), Heard::kSilence);
  EXPECT_EQ(st.out[end + 1600 + 100], 0.0f);
}

TEST(SoundUnit, EachCodeTakesItsCharacterTimeAtTheLineTheUartSets) {
  struct Line {
    uint16_t divisor;
    uint8_t lcr;
    double bits_time;  // samples of one character
  } lines[] = {
      {2560, kLcrStopBits, 7.5 * kRate / 45.45},          // 45 means 45.45 baud on the air
      {1536, kLcrStopBits, 7.5 * kRate / 75},              // 75 baud Baudot
      {1047, kLcrStopBits, 7.5 * kRate * 1047 / 115200},   // 110 baud
      {2560, kLcrStopBits | 0x03, 11 * kRate / 45.45},     // ASCII8: 8 data bits, 2 stop bits
      {384, kLcrStopBits | 0x02, 10 * kRate / 300},        // ASCII7 at 300
  };
  for (const Line& l : lines) {
    Station st(l.divisor, l.lcr);
    st.mcr(kMcrRts);
    st.render(100);
    st.uart.out(kUartRbr, 0x15);
    EXPECT_FALSE(st.uart.line_status() & kLsrTxEmpty);  // one code in flight
    double took = static_cast<double>(st.render_until_sent());
    EXPECT_NEAR(took, l.bits_time, 1.0) << "divisor " << l.divisor << " lcr " << int(l.lcr);
  }
  // The speed key: the line changes while the unit runs.
  Station st;
  st.mcr(kMcrRts);
  testing_serial::setup_uart(st.uart, 1536, kLcrStopBits);
  st.mcr(kMcrRts);
  st.uart.out(kUartRbr, 0x15);
  EXPECT_NEAR(static_cast<double>(st.render_until_sent()), 800, 1.0);
  // The speed and code keys while a code is on the line: it finishes at
  // its own speed and length (the line set up again drops RTS too), the
  // next goes at the new ones.
  Station mid;
  mid.mcr(kMcrRts);
  mid.uart.out(kUartRbr, 0x15);
  mid.render(400);  // into its data bits
  testing_serial::setup_uart(mid.uart, 384, kLcrStopBits | 0x03);  // 300 baud, 8 bits
  EXPECT_NEAR(400 + static_cast<double>(mid.render_until_sent()), 7.5 * kRate / 45.45, 1.0);
  mid.mcr(kMcrRts);
  mid.uart.out(kUartRbr, 0x15);
  EXPECT_NEAR(static_cast<double>(mid.render_until_sent()), 11 * kRate / 300, 1.0);
}

TEST(SoundUnit, CodesFollowEachOtherWithoutAGap) {
  Station st;
  // The program's next code as soon as the transmitter is empty, through
  // the transmit interrupt.
  int left = 30;
  st.uart.set_interrupt_handler([&] {
    if ((st.uart.in(kUartIir) & 0x06) == kIirTxEmpty && left > 0) {
      --left;
      st.uart.out(kUartRbr, 0x1F);
    }
  });
  st.mcr(kMcrRts);
  st.render(200);
  st.uart.out(kUartIer, kIerRxData | kIerTxEmpty);  // raises the first request at once
  size_t n = 0;
  while ((left > 0 || !(st.uart.line_status() & kLsrTxEmpty)) && n < 100000) {
    st.render(160);  // in a sound card's periods
    n += 160;
  }
  // 30 characters of 7.5 bits, to within the last period.
  double expected = 30 * 7.5 * kRate / 45.45;
  EXPECT_GE(static_cast<double>(n), expected);
  EXPECT_LT(static_cast<double>(n), expected + 160);
}

// Returns phase-continuous FSK for a list of bits (true mark), each bit
// `bit` samples long.
std::vector<float> fsk(const std::vector<bool>& bits, double bit, double mark_hz = 2125, double space_hz = 2295) {
  std::vector<float> x;
  double phase = 0;
  for (size_t b = 0; b < bits.size(); ++b) {
    size_t end = static_cast<size_t>(std::lround((b + 1) * bit));
    while (x.size() < end) {
      x.push_back(static_cast<float>(0.5 * std::sin(phase)));
      phase += 2 * std::numbers::pi * (bits[b] ? mark_hz : space_hz) / kRate;
    }
  }
  return x;
}

// Appends one 5-bit character: start, data bits, 1.5 stop bits (mark, or
// space for a broken stop bit, then mark).
void character(std::vector<bool>& bits, uint8_t code, bool stop_mark) {
  bits.insert(bits.end(), 2, false);  // half-bit resolution: each bit twice
  for (int i = 0; i < 5; ++i) bits.insert(bits.end(), 2, (code >> i) & 1);
  bits.insert(bits.end(), 3, stop_mark);
  if (!stop_mark) bits.insert(bits.end(), 4, true);
}

TEST(SoundUnit, ReceivedCharactersReachTheReceiveRegisterWithTheirFramingErrors) {
  Station st;
  struct Got {
    uint8_t code;
    bool framing;
    bool operator==(const Got&) const = default;
  };
  std::vector<Got> got;
  st.uart.set_interrupt_handler([&] {
    if (!(st.uart.in(kUartIir) & kIirRxData)) return;
    uint8_t lsr = st.uart.in(kUartLsr);
    got.push_back({st.uart.in(kUartRbr), (lsr & kLsrFraming) != 0});
  });
  std::vector<bool> bits(60, true);  // a second and a bit of mark
  const uint8_t codes[] = {0x14, 0x03, 0x1F, 0x00, 0x0A, 0x1B};
  for (uint8_t c : codes) character(bits, c, true);
  character(bits, 0x0A, false);  // its stop bit space
  character(bits, 0x03, true);
  bits.insert(bits.end(), 40, true);
  std::vector<float> audio = fsk(bits, kRate / 45.45 / 2);
  for (size_t at = 0; at < audio.size(); at += 160)
    st.unit.capture(audio.data() + at, std::min<size_t>(160, audio.size() - at));
  std::vector<Got> want;
  for (uint8_t c : codes) want.push_back({c, false});
  want.push_back({0x0A, true});
  want.push_back({0x03, false});
  EXPECT_EQ(got, want);

  // Half duplex: nothing is heard while the transmitter is keyed.
  got.clear();
  st.mcr(kMcrRts);
  for (size_t at = 0; at < audio.size(); at += 160)
    st.unit.capture(audio.data() + at, std::min<size_t>(160, audio.size() - at));
  EXPECT_TRUE(got.empty());
}

TEST(SoundUnit, PushToTalkFollowsRtsAndLetsGoAfterTheLastStopBit) {
  Station st;
  st.render(400);
  EXPECT_TRUE(st.ptt.calls.empty());  // never keyed at start
  EXPECT_FALSE(st.unit.on_air());

  st.mcr(kMcrRts);
  EXPECT_EQ(st.ptt.calls, std::vector<bool>{true});  // keyed before the first sample
  st.render(400);
  st.uart.out(kUartRbr, 0x1F);
  st.mcr(0);  // the program drops RTS right after its last code
  st.render(400);
  st.unit.output_idle();  // a driver that stops too early is not obeyed
  EXPECT_EQ(st.ptt.calls, std::vector<bool>{true});
  st.render_until_sent();
  EXPECT_TRUE(st.unit.on_air());  // the fall of the last tone
  st.render(static_cast<size_t>(SoundUnit::kTailSeconds * kRate));
  EXPECT_FALSE(st.unit.on_air());
  st.unit.output_idle();
  EXPECT_EQ(st.ptt.calls, (std::vector<bool>{true, false}));

  // The output device lost while keyed: unkeyed at once, keyed again when
  // it is back while RTS is still up.
  st.mcr(kMcrRts);
  st.unit.set_output_lost(true);
  st.unit.set_output_lost(false);
  st.unit.stop();  // the line closes: unkeyed for good
  st.mcr(0);
  st.mcr(kMcrRts);
  EXPECT_EQ(st.ptt.calls, (std::vector<bool>{true, false, true, false, true, false}));
}

TEST(SoundUnit, AKeyingLineInTroubleIsKeyedAgainAboutOnceASecondWhileKeyed) {
  Station st;
  // Seconds of output in a sound card's 10 ms periods.
  auto play = [&](double seconds) {
    for (int i = 0; i < seconds * 100; ++i) st.render(static_cast<size_t>(kRate / 100));
  };
  st.ptt.trouble = "push-to-talk rts:/dev/ttyUSB0: device lost (No such device); retrying";
  play(1.5);
  EXPECT_TRUE(st.ptt.calls.empty());  // unkeyed: nothing to keep keyed
  st.mcr(kMcrRts);
  play(2.5);
  EXPECT_EQ(st.ptt.calls, (std::vector<bool>{true, true, true}));
  st.ptt.trouble.clear();  // taken again
  play(2.5);
  EXPECT_EQ(st.ptt.calls, (std::vector<bool>{true, true, true}));
}

// The tuning display's side of the unit: the spectrum of what is received
// goes to the model with the receiver's status; a click there puts both
// tones' centre on the clicked frequency, so that a signal 900 Hz off the
// set tones, never heard before, is received; what is sent moves too, but
// not while something is on the air; the display goes with the unit.
TEST(SoundUnit, AClickOnTheTuningDisplayPutsTheSignalsCentreThere) {
  tuning::TuningModel model;
  std::vector<uint8_t> got;
  {
    Station st;
    st.uart.set_interrupt_handler([&] {
      if (st.uart.in(kUartIir) & kIirRxData) got.push_back(st.uart.in(kUartRbr));
    });
    st.unit.attach_tuning(&model);
    EXPECT_TRUE(model.shown());
    // Six seconds of RY at 1225 / 1395 Hz, 10 dB over the noise in 3 kHz
    // (a clean signal far off the tones leaks into their filters).
    std::vector<bool> bits(60, true);
    while (bits.size() < 6 * 2 * 45.45) {
      character(bits, 0x0A, true);
      character(bits, 0x15, true);
    }
    std::vector<float> audio = fsk(bits, kRate / 45.45 / 2, 1225, 1395);
    std::mt19937 rng(19);
    std::normal_distribution<double> noise(0, std::sqrt(0.125 / 10 * (kRate / 2) / 3000));
    for (float& x : audio) x += static_cast<float>(noise(rng));
    auto receive = [&] {
      for (size_t at = 0; at < audio.size(); at += 160)
        st.unit.capture(audio.data() + at, std::min<size_t>(160, audio.size() - at));
    };
    receive();
    EXPECT_TRUE(got.empty());
    tuning::Status status = model.status();
    EXPECT_EQ(status.mark_hz, 2125);
    EXPECT_EQ(status.space_hz, 2295);
    EXPECT_EQ(status.afc, tuning::AfcState::Searching);
    // About eight lines a second, the signal's tones the strongest columns.
    tuning::Picture p = model.picture(80, 4);
    EXPECT_NEAR(static_cast<double>(p.newest), 6 * 8, 4);
    int strongest = 0;
    for (int c = 0; c < 80; ++c)
      if (p.at(0, c) > p.at(0, strongest)) strongest = c;
    EXPECT_TRUE(std::abs(strongest - model.column_of(1225, 80)) <= 1 ||
                std::abs(strongest - model.column_of(1395, 80)) <= 1)
        << strongest;

    EXPECT_NEAR(model.click(model.column_of(1310, 80), 80), 1310, 17);
    const double mark = st.unit.settings().mark_hz;
    EXPECT_NEAR(mark, 1225, 17);
    receive();
    EXPECT_GE(std::count(got.begin(), got.end(), 0x0A), 14);  // of 18
    EXPECT_GE(std::count(got.begin(), got.end(), 0x15), 14);
    status = model.status();
    EXPECT_EQ(status.afc, tuning::AfcState::Locked);
    EXPECT_NEAR(status.mark_hz, 1225, 5);
    EXPECT_NEAR(status.space_hz, 1395, 5);
    EXPECT_TRUE(status.squelch_open);

    // Sent on the new tones; a click while the carrier is up takes effect
    // once the output is quiet again.
    auto strongest_of = [&](size_t from, std::initializer_list<double> tones) {
      double best = 0, best_hz = 0;
      for (double hz : tones)
        if (double p = power_at(st.out, from, st.out.size(), hz); p > best) best = p, best_hz = hz;
      return best_hz;
    };
    st.mcr(kMcrRts);
    st.render(800);
    EXPECT_EQ(strongest_of(st.out.size() - 400, {mark, 2125.0}), mark);
    EXPECT_GT(model.click(model.column_of(2000, 80), 80), 0);
    const double mark2 = st.unit.settings().mark_hz;
    st.render(800);
    EXPECT_EQ(strongest_of(st.out.size() - 400, {mark, mark2}), mark);
    st.mcr(0);
    st.render(800);
    st.mcr(kMcrRts);
    st.render(800);
    EXPECT_EQ(strongest_of(st.out.size() - 400, {mark, mark2}), mark2);
    st.unit.capture(audio.data(), 2000);
    EXPECT_EQ(model.status().afc, tuning::AfcState::Off);  // deaf while keyed
    st.mcr(0);

    // Both tones stay within 300 to 3,000 Hz.
    model.click(0, 80);
    EXPECT_EQ(st.unit.settings().mark_hz, 300);
    model.click(79, 80);
    EXPECT_EQ(st.unit.settings().mark_hz, 3000 - 170);
  }
  EXPECT_FALSE(model.shown());
  EXPECT_EQ(model.click(40, 80), 0);
}

}  // namespace
}  // namespace zt
