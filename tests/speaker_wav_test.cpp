// The speaker's tones written to a WAV file (speaker = wav:FILE) by the
// real program in tmux: a received BEL sounds the 802 Hz refusal tone for 3
// ticks, leaving ends with the chime of 702, 802 and 903 Hz for 3, 3 and 4
// ticks; each tone measured from the file, its pitch within 2 % and its
// length within half a tick. And the tones in a file keep their silence.
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <cmath>

#include "platform/linux/tone_out.h"
#include "platform/linux/wav_file.h"
#include "tests/tmux_session.h"

namespace zt {
namespace {

constexpr double kTickS = 65536.0 / 1193182.0;

struct MeasuredTone {
  double start_s, length_s, hz;
};

// Splits the sound into tones: runs of cycles (rising crossings of the
// middle, with a little hysteresis) whose periods agree within 3 % (and
// a sample).
std::vector<MeasuredTone> tones_in(const WavAudio& a) {
  std::vector<double> rises;  // in samples
  bool low = true;
  for (size_t i = 1; i < a.samples.size(); ++i) {
    if (low && a.samples[i] > 0.02f) {
      low = false;
      const double before = a.samples[i - 1], after = a.samples[i];  // where it crossed, between the two
      rises.push_back(static_cast<double>(i - 1) + (0.02 - before) / (after - before));
    } else if (!low && a.samples[i] < -0.02f) {
      low = true;
    }
  }
  std::vector<MeasuredTone> out;
  size_t first = 0;
  for (size_t i = 1; i <= rises.size(); ++i) {
    const double period = i < rises.size() ? rises[i] - rises[i - 1] : 0;
    const double run_period = i - first >= 2 ? (rises[i - 1] - rises[first]) / static_cast<double>(i - 1 - first) : period;
    const bool same = i < rises.size() && (i - first < 2 ? period < a.sample_rate / 100.0
                                                         : std::abs(period - run_period) < 0.03 * run_period + 1);
    if (same) continue;
    if (i - 1 > first + 10) {
      const double p = (rises[i - 1] - rises[first]) / static_cast<double>(i - 1 - first);
      out.push_back({rises[first] / a.sample_rate, (rises[i - 1] - rises[first] + p) / a.sample_rate,
                     a.sample_rate / p});
    }
    first = i;
  }
  return out;
}

TEST(SpeakerWav, BellAndChimeAtTheirPitchesAndLengths) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  int master = -1, slave = -1;
  char name[64];
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  const std::string wav = dir.path + "/tones.wav";
  TmuxSession t;
  t.start("z", program_command(dir.path, std::string("--call N0CALL --speaker wav:") + wav + " --com2 " + name) +
                   "; echo EXIT=$?; sleep 60");
  ASSERT_TRUE(t.wait_for("z", "RECV BUFF"));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const unsigned char bell[] = {0x1B, 0x05};  // FIGS, S: the bell
  ASSERT_EQ(write(master, bell, sizeof bell), 2);
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  t.keys("z", "C-o");
  ASSERT_TRUE(t.wait_for("z", "PRESS  <CTRL> U  KEYS TO ABORT"));
  t.keys("z", "C-u");
  ASSERT_TRUE(t.wait_for("z", "EXIT=0"));
  close(master);
  close(slave);

  WavAudio audio;
  ASSERT_EQ(read_wav(wav, audio), "");
  std::vector<MeasuredTone> tones = tones_in(audio);
  ASSERT_GE(tones.size(), 4u);
  struct Want {
    double hz, ticks;
  } want[] = {{802, 3}, {702, 3}, {802, 3}, {903, 4}};
  // The bell first, the chime last; whatever the exit prompt sounded lies between.
  const MeasuredTone* got[] = {&tones[0], &tones[tones.size() - 3], &tones[tones.size() - 2], &tones.back()};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(got[i]->hz, want[i].hz, 0.02 * want[i].hz) << "tone " << i;
    EXPECT_NEAR(got[i]->length_s, want[i].ticks * kTickS, 0.5 * kTickS) << "tone " << i;
  }
  // The bell and the chime are apart by the silence between them.
  EXPECT_GT(got[1]->start_s - (got[0]->start_s + got[0]->length_s), 0.5);
}

}  // namespace
}  // namespace zt
