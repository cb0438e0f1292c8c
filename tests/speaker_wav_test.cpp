// The speaker's tones written to a WAV file (speaker = wav:FILE) by the
// real program in tmux: a received BEL sounds the 802 Hz refusal tone for 3
// ticks, leaving ends with the chime of 702, 802 and 903 Hz for 3, 3 and 4
// ticks; each tone measured from the file, its pitch within 2 % and its
// length within half a tick. And the tones in a file keep their silence.
//
// A tone's length is the time between the program's two port writes, each
// made when it wakes at a tick edge: on a busy machine (the suite on two
// cores, the sanitizer build) a wake-up can come tens of milliseconds late.
// A run whose lengths miss is taken again only when the machine held the
// program back at least by the amount they missed by: the program's main
// thread waiting for a processor (the run delay of its schedstat) or a
// thread of the test that sleeps a millisecond at a time waking late by
// that much. A miss the machine does not account for fails at once.
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <thread>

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

// How much the machine held the program back while it ran: the growth of
// its main thread's run delay (the time it was ready to run but waited for
// a processor: the second field of schedstat, in nanoseconds), and the
// latest a sleep of a millisecond in this process came back beyond it.
// Read every millisecond until stop(); the program's last reading is the
// one before its process went.
class MachineDelay {
 public:
  explicit MachineDelay(pid_t pid) : m_pid(pid), m_thread([this] { watch(); }) {}
  ~MachineDelay() { stop(); }
  void stop() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
  }
  double seconds() const { return std::max(m_run_delay_ns / 1e9, m_worst_oversleep_ns / 1e9); }

 private:
  void watch() {
    const std::string path = "/proc/" + std::to_string(m_pid) + "/task/" + std::to_string(m_pid) + "/schedstat";
    int64_t first = -1;
    while (!m_stop) {
      std::ifstream in(path);
      int64_t run = 0, delay = 0;
      if (in >> run >> delay) {
        if (first < 0) first = delay;
        m_run_delay_ns = delay - first;
      }
      const auto before = std::chrono::steady_clock::now();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      const int64_t over = std::chrono::duration_cast<std::chrono::nanoseconds>(
                               std::chrono::steady_clock::now() - before - std::chrono::milliseconds(1))
                               .count();
      m_worst_oversleep_ns = std::max(m_worst_oversleep_ns, over);
    }
  }
  pid_t m_pid;
  std::atomic<bool> m_stop{false};
  int64_t m_run_delay_ns = 0, m_worst_oversleep_ns = 0;
  std::thread m_thread;
};

TEST(SpeakerWav, BellAndChimeAtTheirPitchesAndLengths) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  struct Want {
    double hz, ticks;
  } want[] = {{802, 3}, {702, 3}, {802, 3}, {903, 4}};
  constexpr int kTries = 4;
  std::string excused;
  for (int attempt = 1; attempt <= kTries; ++attempt) {
    TempDir dir;
    int master = -1, slave = -1;
    char name[64];
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    const std::string wav = dir.path + "/tones.wav";
    TmuxSession t;
    t.start("z", "sh -c 'echo $$ > " + dir.path + "/pid; exec " +
                     program_command(dir.path, std::string("--call N0CALL --speaker wav:") + wav + " --com2 " + name) +
                     "'; echo EXIT=$?; sleep 60");
    ASSERT_TRUE(t.wait_for("z", "RECV BUFF"));
    pid_t pid = 0;
    std::ifstream(dir.path + "/pid") >> pid;
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    MachineDelay delay(pid);  // from the bell to the end of the chime
    const unsigned char bell[] = {0x1B, 0x05};  // FIGS, S: the bell
    ASSERT_EQ(write(master, bell, sizeof bell), 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    t.keys("z", "C-o");
    ASSERT_TRUE(t.wait_for("z", "PRESS  <CTRL> U  KEYS TO ABORT"));
    t.keys("z", "C-u");
    ASSERT_TRUE(t.wait_for("z", "EXIT=0"));
    delay.stop();
    close(master);
    close(slave);

    WavAudio audio;
    ASSERT_EQ(read_wav(wav, audio), "");
    std::vector<MeasuredTone> tones = tones_in(audio);
    ASSERT_GE(tones.size(), 4u);
    // The bell first, the chime last; whatever the exit prompt sounded lies between.
    const MeasuredTone* got[] = {&tones[0], &tones[tones.size() - 3], &tones[tones.size() - 2], &tones.back()};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i]->hz, want[i].hz, 0.02 * want[i].hz) << "tone " << i;
    // The bell and the chime are apart by the silence between them.
    EXPECT_GT(got[1]->start_s - (got[0]->start_s + got[0]->length_s), 0.5);
    double worst_miss = 0;
    std::string misses;
    for (int i = 0; i < 4; ++i) {
      const double miss = std::abs(got[i]->length_s - want[i].ticks * kTickS) - 0.5 * kTickS;
      if (miss > 0) misses += " tone " + std::to_string(i) + ": " + std::to_string(got[i]->length_s) + " s;";
      worst_miss = std::max(worst_miss, miss);
    }
    if (worst_miss <= 0) return;
    // Missed: taken again only if the machine held the program back by as
    // much; else the lengths are the program's own.
    const double held = delay.seconds();
    ASSERT_LE(worst_miss, held) << "lengths beyond half a tick of " << kTickS << " s:" << misses
                                << " while the machine held the program back by " << held << " s at most";
    excused += " try " + std::to_string(attempt) + ":" + misses + " held back " + std::to_string(held) + " s;";
  }
  GTEST_SKIP() << "the machine held the program back in every try:" << excused;
}

}  // namespace
}  // namespace zt
