// The program on the sound-card terminal unit with sound files (the wav:
// target), end to end: a recording played into COM2 shows in the receive
// window and buffer; a message typed in type mode is in the file of what
// was sent and rttymodem decodes it exactly; the Morse identification is
// in that file between two characters.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/linux/wav_file.h"
#include "tests/tmux_session.h"

namespace zt {
namespace {

const std::string kModem = std::string(ZEPHTRON_TOOLS_DIR) + "/rttymodem";

class SoundCardEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  }
  // Starts the program on COM2 = wav:in.wav,out.wav (75 baud Baudot, the
  // speed without a settings file) and waits for its terminal screen.
  void start(const std::string& call) {
    t.start("z", program_command(dir.path, "--call " + call + " --com2 wav:" + in + "," + out) + "; echo EXIT=$?");
    ASSERT_TRUE(t.wait_for("z", "RECV BUFF")) << t.screen("z");
  }
  // Leaves the program (Ctrl-O, Ctrl-U), which finishes out.wav.
  void quit() {
    t.keys("z", "C-o");
    ASSERT_TRUE(t.wait_for("z", "PRESS  <CTRL> U  KEYS TO ABORT")) << t.screen("z");
    t.keys("z", "C-u");
    ASSERT_TRUE(t.wait_for("z", "EXIT=0")) << t.screen("z");
  }
  // Types a message in type mode and waits until it has gone.
  void send_in_type_mode(const std::string& text) {
    t.keys("z", "C-t");
    ASSERT_TRUE(t.wait_for("z", "TRANSMIT  TYPE  MODE")) << t.screen("z");
    t.literal("z", text);
    t.keys("z", "Enter");
    t.keys("z", "C-e");
    ASSERT_TRUE(t.wait_for("z", "RECEIVE MODE", 30)) << t.screen("z");
  }

  TempDir dir;
  TmuxSession t;
  std::string in = dir.path + "/in.wav", out = dir.path + "/out.wav";
};

TEST_F(SoundCardEndToEnd, ARecordingIsReceivedAndATypedMessageIsSentExactly) {
  // Received: a recording at 75 baud, 48 kHz.
  ASSERT_EQ(std::system(("printf 'CQ CQ DE N0AAA N0AAA K\\n' | " + kModem + " --tx --baud 75 --rate 48000 -o " + in)
                            .c_str()),
            0);
  ASSERT_NO_FATAL_FAILURE(start("N0BBB"));
  // The receive buffer: the 22 characters and their CR LF; the window: the
  // line, ended by CR LF ("<").
  ASSERT_TRUE(t.wait_for("z", "RECV BUFF:     24", 15)) << t.screen("z");
  const std::string line = "CQ CQ DE N0AAA N0AAA K";
  bool row_found = false;
  for (int r = 2; r <= 15 && !row_found; ++r) row_found = t.row("z", r) == line + std::string(79 - line.size(), ' ') + "<";
  EXPECT_TRUE(row_found) << t.screen("z");

  ASSERT_NO_FATAL_FAILURE(send_in_type_mode("n0aaa de n0bbb 599 ok? sk "));
  ASSERT_NO_FATAL_FAILURE(quit());
  WavAudio sent;
  ASSERT_EQ(read_wav(out, sent), "");
  EXPECT_EQ(sent.sample_rate, 48000);  // the received file's rate
  EXPECT_EQ(shell_output(kModem + " --rx " + out + " --baud 75"), "\nN0AAA DE N0BBB 599 OK? SK \n\n");
}

// Returns which tone each 10 ms of a signal holds: 'm' mark (2125 Hz),
// 's' space (2295 Hz), 'c' the centre (2210 Hz), '.' silence.
std::string tones_by_10ms(const WavAudio& a) {
  const size_t block = static_cast<size_t>(a.sample_rate / 100);
  auto power = [&](size_t from, double hz) {
    double w = 2 * std::numbers::pi * hz / a.sample_rate, s1 = 0, s2 = 0;
    for (size_t i = from; i < from + block; ++i) {
      double s = a.samples[i] + 2 * std::cos(w) * s1 - s2;
      s2 = s1;
      s1 = s;
    }
    return s1 * s1 + s2 * s2 - 2 * std::cos(w) * s1 * s2;
  };
  std::string out;
  for (size_t at = 0; at + block <= a.samples.size(); at += block) {
    double energy = 0;
    for (size_t i = at; i < at + block; ++i) energy += a.samples[i] * a.samples[i];
    if (energy / block < 1e-4) {
      out += '.';
      continue;
    }
    double m = power(at, 2125), s = power(at, 2295), c = power(at, 2210);
    out += m > s && m > c ? 'm' : s > c ? 's' : 'c';
  }
  return out;
}

TEST_F(SoundCardEndToEnd, TheIdentificationIsInTheSentFileBetweenTwoCharacters) {
  // A second of silence is all that is received.
  ASSERT_EQ(write_wav(in, 8000, std::vector<float>(8000, 0.0f)), "");
  ASSERT_NO_FATAL_FAILURE(start("E5"));
  t.keys("z", "C-t");
  ASSERT_TRUE(t.wait_for("z", "TRANSMIT  TYPE  MODE")) << t.screen("z");
  t.literal("z", "ryry ");
  // Once the word has gone (on the sent-text row), Tab identifies: E5 is
  // six dots.
  for (int i = 0; i < 100 && t.row("z", 17).find("RYRY") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_NE(t.row("z", 17).find("RYRY"), std::string::npos) << t.screen("z");
  std::this_thread::sleep_for(std::chrono::seconds(1));  // and its space (0.1 s)
  t.keys("z", "Tab");
  ASSERT_TRUE(t.wait_for("z", "SENDING  CW ID", 5)) << t.screen("z");
  for (int i = 0; i < 100 && t.screen("z").find("SENDING  CW ID") != std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  t.literal("z", "k");
  t.keys("z", "Enter");
  t.keys("z", "C-e");
  ASSERT_TRUE(t.wait_for("z", "RECEIVE MODE", 30)) << t.screen("z");
  ASSERT_NO_FATAL_FAILURE(quit());

  WavAudio sent;
  ASSERT_EQ(read_wav(out, sent), "");
  std::string tones = tones_by_10ms(sent);
  size_t first = tones.find('c'), last = tones.rfind('c');
  ASSERT_NE(first, std::string::npos) << tones;
  // Six dots of the centre tone, each about 2 ticks (110 ms), with key-up
  // mark between them, and nothing but mark and centre in between.
  std::string id = tones.substr(first, last - first + 1);
  int runs = 0;
  for (size_t i = 0; i < id.size(); ++i) {
    if (id[i] != 'c' || (i > 0 && id[i - 1] == 'c')) continue;
    ++runs;
    size_t len = id.find_first_not_of('c', i);
    len = (len == std::string::npos ? id.size() : len) - i;
    EXPECT_NEAR(static_cast<double>(len), 11, 3) << id;
  }
  EXPECT_EQ(runs, 6) << id;
  EXPECT_EQ(id.find_first_of("s."), std::string::npos) << id;
  // Characters (space tones) before and after it.
  EXPECT_NE(tones.substr(0, first).find('s'), std::string::npos) << tones;
  EXPECT_NE(tones.substr(last).find('s'), std::string::npos) << tones;
}

}  // namespace
}  // namespace zt
