// Sound files: every WAV sample format, rate and channel count read as
// mono at its own rate, files cut short, files that are no sound at all,
// and the writer to a file and to a pipe.
#include "platform/linux/wav_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "tests/temp_dir.h"

namespace zt {
namespace {

float tone(int i, int rate) { return 0.5f * static_cast<float>(std::sin(2 * M_PI * 1000.0 * i / rate)); }

// Writes interleaved frames in a libsndfile format.
void write_frames(const std::string& path, int rate, int channels, int format, const std::vector<float>& frames) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = SF_FORMAT_WAV | format;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
  sf_writef_float(f, frames.data(), static_cast<sf_count_t>(frames.size() / channels));
  sf_close(f);
}

// Runs `body` with a descriptor standing in for standard input or output.
template <typename Body>
void with_fd_as(int target, int fd, Body body) {
  int saved = dup(target);
  dup2(fd, target);
  close(fd);
  body();
  dup2(saved, target);
  close(saved);
}

TEST(WavFile, EveryFormatRateAndChannelCountReadsAsMonoAtItsOwnRate) {
  TempDir dir("/tmp/zephtron-wav-XXXXXX");
  struct Format {
    int code;
    float tolerance;
  };
  const Format formats[] = {{SF_FORMAT_PCM_U8, 0.01f},
                            {SF_FORMAT_PCM_16, 1e-4f},
                            {SF_FORMAT_PCM_24, 1e-6f},
                            {SF_FORMAT_PCM_32, 1e-6f},
                            {SF_FORMAT_FLOAT, 1e-7f}};
  for (int rate : {8000, 11025, 22050, 44100, 48000, 96000}) {
    for (int channels : {1, 2}) {
      for (const Format& format : formats) {
        SCOPED_TRACE("rate " + std::to_string(rate) + ", channels " + std::to_string(channels) + ", format " +
                     std::to_string(format.code));
        // Stereo: the right channel at half the left's level, so that the
        // mono mix is three quarters of the tone.
        const int n = rate / 20;
        std::vector<float> frames;
        for (int i = 0; i < n; ++i) {
          frames.push_back(tone(i, rate));
          if (channels == 2) frames.push_back(tone(i, rate) / 2);
        }
        std::string path = dir.path + "/in.wav";
        write_frames(path, rate, channels, format.code, frames);
        WavAudio audio;
        ASSERT_EQ(read_wav(path, audio), "");
        EXPECT_EQ(audio.sample_rate, rate);
        EXPECT_EQ(audio.channels, channels);
        EXPECT_FALSE(audio.truncated);
        ASSERT_EQ(audio.samples.size(), static_cast<size_t>(n));
        const float gain = channels == 2 ? 0.75f : 1.0f;
        float worst = 0;
        for (int i = 0; i < n; ++i) worst = std::max(worst, std::fabs(audio.samples[i] - gain * tone(i, rate)));
        EXPECT_LE(worst, format.tolerance);
      }
    }
  }
}

TEST(WavFile, FileCutShortReadsWhatItHoldsAndSaysSo) {
  TempDir dir("/tmp/zephtron-wav-XXXXXX");
  std::string path = dir.path + "/cut.wav";
  std::vector<float> frames;
  for (int i = 0; i < 8000; ++i) frames.push_back(tone(i, 8000));
  write_frames(path, 8000, 1, SF_FORMAT_PCM_16, frames);
  // 44 bytes of header, then 1,000 samples and half of the next one.
  std::filesystem::resize_file(path, 44 + 2001);

  WavAudio audio;
  ASSERT_EQ(read_wav(path, audio), "");
  EXPECT_TRUE(audio.truncated);
  ASSERT_EQ(audio.samples.size(), 1000u);
  for (int i = 0; i < 1000; ++i) ASSERT_NEAR(audio.samples[i], tone(i, 8000), 1e-4f) << i;

  // The same bytes through a pipe: known once the end is read.
  std::string bytes = file_text(path);
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  ASSERT_EQ(write(p[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(p[1]);
  std::string error;
  WavAudio piped;
  with_fd_as(STDIN_FILENO, p[0], [&] { error = read_wav("-", piped); });
  ASSERT_EQ(error, "");
  EXPECT_TRUE(piped.truncated);
  EXPECT_EQ(piped.samples.size(), 1000u);

  // A whole file is not reported cut.
  write_frames(path, 8000, 1, SF_FORMAT_PCM_16, frames);
  WavReader whole;
  ASSERT_EQ(whole.open(path), "");
  std::vector<float> buf(10000);
  EXPECT_EQ(whole.read(buf.data(), buf.size()), 8000u);
  EXPECT_EQ(whole.read(buf.data(), buf.size()), 0u);
  EXPECT_FALSE(whole.truncated());
}

TEST(WavFile, WhatIsNoSoundFileGivesOneLineNamingTheFile) {
  TempDir dir("/tmp/zephtron-wav-XXXXXX");
  std::string text = dir.path + "/notes.wav", header = dir.path + "/header.wav", slow = dir.path + "/slow.wav";
  std::ofstream(text) << "CQ CQ DE N0CALL\n";
  std::vector<float> frames(400, 0.25f);
  write_frames(header, 8000, 1, SF_FORMAT_PCM_16, frames);
  std::filesystem::resize_file(header, 30);  // inside the header
  write_frames(slow, 4000, 1, SF_FORMAT_PCM_16, frames);

  for (const std::string& path : {dir.path + "/missing.wav", text, header}) {
    WavAudio audio;
    std::string error = read_wav(path, audio);
    EXPECT_EQ(error.rfind(path + ": cannot read as a sound file (", 0), 0u) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
  }
  WavAudio audio;
  EXPECT_EQ(read_wav(slow, audio), slow + ": sample rate 4000 Hz is outside 8000 to 192000");

  WavWriter w;
  std::string error = w.open(dir.path + "/no/such/folder/out.wav", 8000);
  EXPECT_EQ(error.rfind(dir.path + "/no/such/folder/out.wav: cannot write (", 0), 0u) << error;
}

TEST(WavFile, WriterMakesA16BitMonoFileReadableWhileItGrows) {
  TempDir dir("/tmp/zephtron-wav-XXXXXX");
  std::string path = dir.path + "/out.wav";
  WavWriter w;
  ASSERT_EQ(w.open(path, 48000), "");
  std::vector<float> a(4800), b(2400, 2.0f);  // b beyond full scale: clipped
  for (size_t i = 0; i < a.size(); ++i) a[i] = tone(static_cast<int>(i), 48000);
  ASSERT_EQ(w.write(a.data(), a.size()), "");
  // The header already holds the length: another reader sees a whole file.
  WavAudio early;
  ASSERT_EQ(read_wav(path, early), "");
  EXPECT_EQ(early.samples.size(), a.size());
  ASSERT_EQ(w.write(b.data(), b.size()), "");
  EXPECT_EQ(w.written(), 7200);
  ASSERT_EQ(w.close(), "");

  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  ASSERT_NE(f, nullptr);
  sf_close(f);
  EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  EXPECT_EQ(info.channels, 1);
  WavAudio audio;
  ASSERT_EQ(read_wav(path, audio), "");
  EXPECT_EQ(audio.sample_rate, 48000);
  ASSERT_EQ(audio.samples.size(), 7200u);
  EXPECT_NEAR(audio.samples[100], a[100], 1e-4f);
  EXPECT_NEAR(audio.samples[7000], 1.0f, 1e-4f);
}

TEST(WavFile, WriterToAPipeSendsTheWholeFileAtClose) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  std::vector<float> samples(800);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = tone(static_cast<int>(i), 8000);
  std::string error;
  with_fd_as(STDOUT_FILENO, p[1], [&] { error = write_wav("-", 8000, samples); });
  ASSERT_EQ(error, "");
  WavAudio audio;
  with_fd_as(STDIN_FILENO, p[0], [&] { error = read_wav("-", audio); });
  ASSERT_EQ(error, "");
  EXPECT_EQ(audio.sample_rate, 8000);
  ASSERT_EQ(audio.samples.size(), samples.size());
  EXPECT_FALSE(audio.truncated);
  EXPECT_NEAR(audio.samples[123], samples[123], 1e-4f);
}

}  // namespace
}  // namespace zt
