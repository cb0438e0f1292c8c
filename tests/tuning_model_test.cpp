// The tuning display's model, the same for every front end: the spectrum
// tap puts a steady tone in its bin at every sample rate and keeps noise
// low on the scale; the picture at any width shows a narrow tone in the
// column its frequency maps to, newest line first, and scrolls by the lines
// pushed; a click hands the column's frequency to the source attached and
// to none after it detached; the change hook is called for each change
// and not once cleared; the scale row's labels and markers sit at
// their columns; the status row keeps each field in its place; the colour
// scale's lightness rises with the intensity.
#include <gtest/gtest.h>

#include <algorithm>

#include <atomic>
#include <chrono>
#include <cmath>
#include <numbers>
#include <random>
#include <thread>
#include <vector>

#include "platform/tuning/colour_scale.h"
#include "platform/tuning/spectrum_tap.h"
#include "platform/tuning/tuning_model.h"

namespace zt::tuning {
namespace {

std::vector<float> tone(double rate, double hz, double seconds, double amplitude = 0.5, double noise = 0) {
  std::mt19937 rng(7);
  std::normal_distribution<double> gauss(0, noise);
  std::vector<float> x(static_cast<size_t>(rate * seconds));
  for (size_t i = 0; i < x.size(); ++i)
    x[i] = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * hz * i / rate) + (noise > 0 ? gauss(rng) : 0));
  return x;
}

// Returns the index of the strongest value (the lowest of equals).
int strongest(const uint8_t* v, int n) {
  int best = 0;
  for (int i = 1; i < n; ++i)
    if (v[i] > v[best]) best = i;
  return best;
}

TEST(SpectrumTap, ASteadyToneIsInItsBinAtEverySampleRateAndNoiseStaysLow) {
  struct Case {
    double rate, hz;
    Span span;
    int bins;
  } cases[] = {
      {8000, 1000, {}, kBins},        {48000, 2125, {}, kBins},      {44100, 301, {}, kBins},
      {11025, 2999, {}, 80},          {48000, 1500, {1400, 1700}, 200}, {16000, 750, {300, 3000}, 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz, tone " << c.hz << ", " << c.bins << " bins");
    SpectrumTap tap(c.rate, c.span, c.bins);
    EXPECT_LE(tap.fft_bin_hz(), 8);
    // About 30 dB over the noise in a bin: the tone's main lobe does not
    // fill the top of the scale.
    std::vector<float> x = tone(c.rate, c.hz, 1.0, 0.02, 0.01);
    std::vector<std::vector<uint8_t>> lines;
    tap.feed(x.data(), x.size(), [&](const uint8_t* v, int n) { lines.emplace_back(v, v + n); });
    ASSERT_EQ(lines.size(), 8u);  // every 1/8 s
    const std::vector<uint8_t>& last = lines.back();
    const int want = static_cast<int>((c.hz - c.span.low_hz) / (c.span.high_hz - c.span.low_hz) * c.bins);
    EXPECT_NEAR(strongest(last.data(), c.bins), std::min(want, c.bins - 1), 1);
    EXPECT_GT(last[static_cast<size_t>(strongest(last.data(), c.bins))], 120);
    // Noise: most bins near the bottom of the scale.
    int low = 0;
    for (uint8_t v : last) low += v < 80;
    EXPECT_GT(low, c.bins * 6 / 10);
  }
  // Digital silence sits at the floor's lower limit, all zero.
  SpectrumTap tap(8000, {}, kBins);
  std::vector<float> silence(8000, 0.0f);
  int nonzero = 0;
  tap.feed(silence.data(), silence.size(), [&](const uint8_t* v, int n) {
    for (int i = 0; i < n; ++i) nonzero += v[i] != 0;
  });
  EXPECT_EQ(nonzero, 0);
  EXPECT_EQ(tap.floor_db(), SpectrumTap::kLowestFloorDb);
}

struct RecordingSource : TuningSource {
  std::vector<double> retuned;
  void retune(double centre_hz) override { retuned.push_back(centre_hz); }
};

// A line with one bin lit at a frequency.
Line line_at(const Span& span, double hz, uint8_t level = 200) {
  Line l{};
  l[static_cast<size_t>(std::clamp((hz - span.low_hz) / (span.high_hz - span.low_hz) * kBins, 0.0, kBins - 1.0))] = level;
  return l;
}

TEST(TuningModel, APictureShowsANarrowToneInItsColumnAtAnyWidthNewestFirst) {
  TuningModel model;
  RecordingSource source;
  EXPECT_FALSE(model.shown());
  const uint64_t v0 = model.version();
  model.push(line_at(model.span(), 1000), Status{});  // nobody attached: dropped
  model.attach(&source);
  EXPECT_TRUE(model.shown());
  EXPECT_NE(model.version(), v0);
  EXPECT_EQ(model.picture(80, 3).newest, 0u);
  const double tones[] = {1000, 2125, 2295, 300, 3000};
  for (double hz : tones) model.push(line_at(model.span(), hz, static_cast<uint8_t>(hz / 20)), Status{});
  for (int columns : {80, 81, 200, 1024, 1500}) {
    SCOPED_TRACE(columns);
    Picture p = model.picture(columns, 7);
    ASSERT_EQ(p.levels.size(), static_cast<size_t>(columns) * 7);
    EXPECT_EQ(p.newest, 5u);
    for (int i = 0; i < 5; ++i) {
      const double hz = tones[4 - i];
      const int c = strongest(p.levels.data() + i * columns, columns);
      EXPECT_NEAR(c, model.column_of(hz, columns), 1) << hz;
      EXPECT_EQ(p.at(i, c), static_cast<uint8_t>(hz / 20));
    }
    for (int c = 0; c < columns; ++c) EXPECT_EQ(p.at(5, c), 0);  // not pushed yet
  }
  // The ring keeps the newest kHistory lines.
  for (int i = 0; i < TuningModel::kHistory + 3; ++i)
    model.push(line_at(model.span(), 500 + i, static_cast<uint8_t>(1 + i % 250)), Status{});
  Picture p = model.picture(kBins, TuningModel::kHistory + 1);
  EXPECT_EQ(p.newest, 5u + TuningModel::kHistory + 3);
  EXPECT_EQ(p.at(0, strongest(p.levels.data(), kBins)), 1 + (TuningModel::kHistory + 2) % 250);
  for (int c = 0; c < kBins; ++c) EXPECT_EQ(p.at(TuningModel::kHistory, c), 0);
  // Attaching afresh starts an empty history.
  model.attach(&source);
  EXPECT_EQ(model.picture(80, 1).newest, 0u);
}

TEST(TuningModel, FrequenciesMapToColumnsAndAClickRetunesTheSourceAttached) {
  TuningModel model({1000, 2600});
  struct Case {
    double hz;
    int columns, column;
  } cases[] = {
      {1000, 80, 0}, {1019.9, 80, 0}, {1020, 80, 1}, {2600, 80, 79}, {2599, 80, 79},
      {999, 80, -1}, {2601, 80, -1}, {1800, 200, 100}, {1800, 1, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(model.column_of(c.hz, c.columns), c.column) << c.hz << " " << c.columns;
  for (int columns : {80, 133, 200})
    for (int c = 0; c < columns; ++c) EXPECT_EQ(model.column_of(model.column_hz(c, columns), columns), c);

  RecordingSource a, b;
  EXPECT_EQ(model.click(10, 80), 0);  // nothing attached
  model.attach(&a);
  EXPECT_DOUBLE_EQ(model.click(40, 80), 1810);
  EXPECT_EQ(model.click(80, 80), 0);  // off the row
  EXPECT_EQ(model.click(-1, 80), 0);
  model.detach(&b);  // not the one attached: no change
  EXPECT_TRUE(model.shown());
  EXPECT_DOUBLE_EQ(model.click(0, 160), 1005);
  model.detach(&a);
  EXPECT_FALSE(model.shown());
  EXPECT_EQ(model.click(40, 80), 0);
  EXPECT_EQ(a.retuned, (std::vector<double>{1810, 1005}));
  EXPECT_TRUE(b.retuned.empty());
}

// The hook a front end wakes itself with: called for every change of what
// is shown, never for what changes nothing, and never again once cleared,
// though a source goes on pushing from its own thread.
TEST(TuningModel, TheChangeHookIsCalledForEachChangeAndNeverOnceCleared) {
  TuningModel model;
  RecordingSource source;
  std::atomic<int> calls{0};
  model.set_on_change([&] { ++calls; });
  model.push(line_at(model.span(), 1000), Status{});  // nobody attached: no change
  model.set_status(Status{});                         // the same: no change
  EXPECT_EQ(calls, 0);
  model.attach(&source);
  EXPECT_EQ(calls, 1);
  model.push(line_at(model.span(), 1000), Status{});
  EXPECT_EQ(calls, 2);
  Status locked;
  locked.afc = AfcState::Locked;
  model.set_status(locked);
  model.set_status(locked);
  EXPECT_EQ(calls, 3);
  model.detach(&source);
  EXPECT_EQ(calls, 4);

  model.attach(&source);
  std::atomic<bool> stop{false};
  std::thread feeder([&] {
    while (!stop) model.push(line_at(model.span(), 1500), Status{});
  });
  while (calls < 100) std::this_thread::yield();
  model.set_on_change(nullptr);
  const int after = calls;
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  stop = true;
  feeder.join();
  EXPECT_EQ(calls, after);
}

TEST(TuningModel, TheScaleRowLabelsItsColumnsAndMarksTheTones) {
  TuningModel model;
  Status s;
  s.mark_hz = 2125;
  s.space_hz = 2295;
  struct Case {
    int columns;
    std::vector<int> labels;  // every one in the row, lowest first
  } cases[] = {
      {80, {500, 1000, 1500, 2000, 2500, 3000}},
      {200, {300, 400, 500, 600, 700, 800, 900, 1000, 1100, 1200, 1300, 1400, 1500, 1600, 1700, 1800, 1900, 2000,
             2100, 2200, 2300, 2400, 2500, 2600, 2700, 2800, 2900, 3000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.columns);
    ScaleRow row = scale_row(model, s, c.columns);
    ASSERT_EQ(row.text.size(), static_cast<size_t>(c.columns));
    EXPECT_EQ(row.mark_column, model.column_of(2125, c.columns));
    EXPECT_EQ(row.space_column, model.column_of(2295, c.columns));
    EXPECT_EQ(row.text[static_cast<size_t>(row.mark_column)], 'M');
    EXPECT_EQ(row.text[static_cast<size_t>(row.space_column)], 'S');
    // Every number the row shows is a label whole, none cut by a marker
    // ("2S00" read as another frequency): a label a marker falls in is left
    // out, and only such a one.
    for (size_t i = 0; i < row.text.size();) {
      const size_t end = std::min(row.text.find_first_not_of("0123456789", i), row.text.size());
      if (end > i) {
        const int hz = std::stoi(row.text.substr(i, end - i));
        EXPECT_NE(std::find(c.labels.begin(), c.labels.end(), hz), c.labels.end()) << hz << "\n" << row.text;
      }
      i = end + 1;
    }
    for (int hz : c.labels) {
      std::string label = std::to_string(hz);
      size_t at = row.text.find(label);
      const int centre_column = model.column_of(hz, c.columns);
      const int from = centre_column - static_cast<int>(label.size()) / 2, to = from + static_cast<int>(label.size());
      auto under = [&](int column) { return column >= from && column < to; };
      if (under(row.mark_column) || under(row.space_column)) {
        EXPECT_EQ(at, std::string::npos) << hz << "\n" << row.text;
        continue;
      }
      ASSERT_NE(at, std::string::npos) << hz << "\n" << row.text;
      // Centred on its column, or kept inside the row at its ends.
      const int centre = static_cast<int>(at) + static_cast<int>(label.size()) / 2;
      if (at > 0 && at + label.size() < row.text.size()) {
        EXPECT_EQ(centre, model.column_of(hz, c.columns)) << hz;
      }
    }
  }
  s.mark_hz = 200;  // outside the span: not marked
  ScaleRow row = scale_row(model, s, 80);
  EXPECT_EQ(row.mark_column, -1);
  EXPECT_EQ(row.text.find('M'), std::string::npos);
}

TEST(TuningModel, TheStatusRowKeepsEachFieldInItsPlace) {
  TuningModel model;
  Status a{2125, 2295, -99, AfcState::Searching, false};
  Status b{2131.4, 2301.6, 23.4, AfcState::Locked, true};
  Status off{2125, 2295, -5.5, AfcState::Off, false};
  std::string ta = status_text(model, a, 80), tb = status_text(model, b, 80), to = status_text(model, off, 80);
  EXPECT_EQ(ta, " MARK 2125 HZ   SPACE 2295 HZ   SNR --       AFC SEARCHING   SQUELCH SHUT       ");
  EXPECT_EQ(tb, " MARK 2131 HZ   SPACE 2302 HZ   SNR +23 DB   AFC LOCKED      SQUELCH OPEN       ");
  EXPECT_EQ(to, " MARK 2125 HZ   SPACE 2295 HZ   SNR -6 DB    AFC OFF         SQUELCH SHUT       ");
  // A wider row names the span at its right end; a narrower one is cut.
  std::string wide = status_text(model, a, 120);
  EXPECT_EQ(wide.size(), 120u);
  EXPECT_EQ(wide.substr(120 - 12), "300-3000 HZ ");
  EXPECT_EQ(wide.substr(0, 73), ta.substr(0, 73));
  EXPECT_EQ(status_text(model, a, 20), " MARK 2125 HZ   SPAC");
}

TEST(ColourScale, LightnessRisesWithTheIntensityAndTheShadesToo) {
  auto luminance = [](Rgb c) {
    auto lin = [](uint8_t v) {
      double x = v / 255.0;
      return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
  };
  double last = -1;
  for (int i = 0; i < 256; i += 5) {
    double y = luminance(level_colour(static_cast<uint8_t>(i)));
    EXPECT_GT(y, last) << i;
    last = y;
  }
  EXPECT_LT(luminance(level_colour(0)), 0.02);   // near black
  EXPECT_GT(luminance(level_colour(255)), 0.8);  // near white
  int shade = 0;
  for (int i = 0; i < 256; ++i) {
    int s = level_shade(static_cast<uint8_t>(i));
    EXPECT_GE(s, shade);
    shade = s;
  }
  EXPECT_EQ(level_shade(0), 0);
  EXPECT_EQ(level_shade(255), kShades - 1);
}

}  // namespace
}  // namespace zt::tuning
