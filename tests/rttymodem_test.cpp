// The rttymodem tool: text to an AFSK WAV file and back, at every speed in
// every code, Baudot's shifts as received, and the transmitted file's
// tones, continuity and length.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <string>

#include "link/codes.h"
#include "platform/linux/wav_file.h"
#include "platform/modem/modulator.h"
#include "tests/temp_dir.h"

namespace zt {
namespace {

class RttymodemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tool = std::string(ZEPHTRON_TOOLS_DIR) + "/rttymodem";
    if (access(tool.c_str(), X_OK) != 0) GTEST_SKIP() << "rttymodem not built";
  }
  // Transmits the text into dir/tx.wav with the options. Returns true when
  // the tool succeeded.
  bool transmit(const std::string& text, const std::string& options) {
    std::ofstream(dir.path + "/in.txt", std::ios::binary) << text;
    std::string cmd = tool + " --tx -o " + dir.path + "/tx.wav " + options + " < " + dir.path + "/in.txt";
    return std::system(cmd.c_str()) == 0;
  }
  // Returns what the tool decodes from dir/tx.wav.
  std::string receive(const std::string& options) {
    std::string cmd = tool + " --rx " + dir.path + "/tx.wav " + options + " > " + dir.path + "/out.txt";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return file_text(dir.path + "/out.txt");
  }
  std::string tool;
  TempDir dir{"/tmp/zephtron-rttymodem-XXXXXX"};
};

const char* const kSpeeds[] = {"45", "50", "75", "110", "135", "300"};

TEST_F(RttymodemTest, EveryBaudotCharacterRoundTripsAtEverySpeed) {
  // Every letter and figure, space, the bell, line ends and a lone CR.
  const std::string text = "ABCDEFGHIJKLMNOPQRSTUVWXYZ\n-?:$3!&#8'().,9014\a57;2/6\" AB\rCD\n";
  for (const char* speed : kSpeeds) {
    std::string options = std::string("--baud ") + speed;
    ASSERT_TRUE(transmit(text, options));
    EXPECT_EQ(receive(options), text) << speed << " baud";
  }
}

TEST_F(RttymodemTest, EveryAsciiByteRoundTripsAtEverySpeed) {
  std::string bytes;
  for (int c = 0; c < 256; ++c) bytes.push_back(static_cast<char>(c));
  for (const char* speed : kSpeeds) {
    for (const char* code : {"ascii8", "ascii7"}) {
      std::string options = std::string("--baud ") + speed + " --code " + code + " --rate 11025";
      std::string text = code == std::string("ascii8") ? bytes : bytes.substr(0, 128);
      ASSERT_TRUE(transmit(text, options));
      EXPECT_EQ(receive(options), text) << speed << " baud " << code;
    }
  }
}

TEST_F(RttymodemTest, LowerCaseIsSentAsCapitalsAndCharactersWithoutACodeAreLeftOut) {
  ASSERT_TRUE(transmit("cq de k1abc {pse} k\n", ""));
  EXPECT_EQ(receive(""), "CQ DE K1ABC PSE K\n");
}

TEST_F(RttymodemTest, ASpaceReceivedInFiguresGoesBackToLetters) {
  // FIGS 1 space A, with no LTRS after the space, and a lost LTRS: the
  // space unshifts either way.
  modem::Modulator mod(8000, {}, {});
  mod.set_carrier(true);
  std::vector<float> audio(4000);
  mod.render(audio.data(), audio.size());
  for (uint8_t c : {kBaudotFigs, uint8_t(0x17), kBaudotSpace, uint8_t(0x03), kBaudotFigs, kBaudotSpace, uint8_t(0x19)})
    mod.send(c);
  while (!mod.ready() || audio.size() % 4000) {
    audio.resize(audio.size() + 1);
    mod.render(&audio.back(), 1);
  }
  ASSERT_EQ(write_wav(dir.path + "/tx.wav", 8000, audio), "");
  EXPECT_EQ(receive(""), "1 A B");
}

// Returns the frequency of a stretch of a tone from its zero crossings,
// interpolated between samples.
double tone_hz(const std::vector<float>& s, size_t from, size_t to, double rate) {
  double first = -1, last = -1;
  int crossings = 0;
  for (size_t i = from; i + 1 < to; ++i) {
    if (s[i] < 0 && s[i + 1] >= 0) {
      double at = i + s[i] / (s[i] - s[i + 1]);
      if (first < 0) first = at;
      else ++crossings;
      last = at;
    }
  }
  return crossings > 0 ? crossings * rate / (last - first) : 0;
}

TEST_F(RttymodemTest, TheSignalHasItsTonesNoJumpsAndTheLengthOfItsCharacters) {
  struct Case {
    const char* options;
    double rate, baud, mark, space;
    int bits;
    double stop;
  };
  const Case cases[] = {
      {"", 8000, 45.45, 2125, 2295, 5, 1.5},
      {"--rate 48000 --baud 75 --mark 2125 --shift 850 --reverse", 48000, 75, 2125, 1275, 5, 1.5},
      {"--rate 22050 --baud 110 --code ascii8 --shift 200", 22050, 115200.0 / 1047, 2125, 2325, 8, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    // Baudot: LTRS then "EEE...": E is 1 then four 0s, so every character
    // has a long run of space. ASCII: NUL bytes, all space but the stop.
    bool ascii = c.bits == 8;
    const int count = 40;
    ASSERT_TRUE(transmit(std::string(count, ascii ? '\0' : 'E'), c.options));
    WavAudio wav;
    ASSERT_EQ(read_wav(dir.path + "/tx.wav", wav), "");
    ASSERT_EQ(wav.sample_rate, c.rate);
    const std::vector<float>& s = wav.samples;

    // Half a second of mark, then the characters back to back (Baudot
    // has LTRS first), then the fall of the last stop bit's tone.
    const double bit = c.rate / c.baud;
    const double chars = ascii ? count : count + 1;
    const double end = c.rate / 2 + chars * (1 + c.bits + c.stop) * bit;
    EXPECT_NEAR(static_cast<double>(s.size()), end + 0.004 * c.rate, 2);

    // No step anywhere: no sample moves further than the highest tone's
    // steepest slope allows (plus the 16-bit rounding).
    const double slope = 2 * std::numbers::pi * std::max(c.mark, c.space) / c.rate * 0.5;
    double worst = 0;
    for (size_t i = 1; i < s.size(); ++i) worst = std::max(worst, std::abs(double(s[i]) - s[i - 1]));
    EXPECT_LE(worst, slope * 1.01 + 2.0 / 32768);

    // The idle mark, and the space run of the last character (the start
    // bit and the zero bits after it), inside their bit edges.
    EXPECT_NEAR(tone_hz(s, c.rate * 0.01, c.rate * 0.49, c.rate), c.mark, 0.5);
    const double last = end - (1 + c.bits + c.stop) * bit;
    const double run = ascii ? 1 + 8 : 1 + 0;  // space bits from the start bit on
    EXPECT_NEAR(tone_hz(s, last + 0.05 * bit, last + (run - 0.05) * bit, c.rate), c.space, c.space * 0.01);
    if (!ascii) {
      // E: start (space), 1 (mark), then four 0 bits (space).
      EXPECT_NEAR(tone_hz(s, last + 2.05 * bit, last + 5.95 * bit, c.rate), c.space, 2);
    }
    // The stop bits of the last character are mark, to the end.
    EXPECT_NEAR(tone_hz(s, end - c.stop * bit + 0.05 * bit, end - 0.05 * bit, c.rate), c.mark, c.mark * 0.01);
  }
}

TEST_F(RttymodemTest, BadArgumentsAndFilesSayWhatIsWrong) {
  for (const char* args : {"", "--rx", "--tx --baud 3", "--tx --code morse", "--tx --rate 4000", "--rx a --tx",
                           "--tx --mark 3000 --shift 1000", "--tx --baud 1200", "--rx a --baud 300 --shift 140"}) {
    std::string cmd = tool + " " + args + " </dev/null >/dev/null 2>&1";
    EXPECT_EQ(WEXITSTATUS(std::system(cmd.c_str())), 2) << args;
  }
  std::string cmd = tool + " --rx " + dir.path + "/missing.wav 2>" + dir.path + "/err.txt";
  EXPECT_EQ(WEXITSTATUS(std::system(cmd.c_str())), 1);
  EXPECT_NE(file_text(dir.path + "/err.txt").find("missing.wav"), std::string::npos);
  // A picture that cannot be written is said before the recording is read
  // (which an hour of it makes a wait): here before the recording is found
  // missing.
  cmd = tool + " --rx " + dir.path + "/missing.wav --waterfall " + dir.path + "/no-folder/out.png 2>" + dir.path +
        "/err.txt";
  EXPECT_EQ(WEXITSTATUS(std::system(cmd.c_str())), 1);
  EXPECT_EQ(file_text(dir.path + "/err.txt"),
            "rttymodem: " + dir.path + "/no-folder/out.png: No such file or directory\n");
}

}  // namespace
}  // namespace zt
