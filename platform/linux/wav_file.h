#pragma once
// Sound files for the sound-card terminal unit and its tools, through
// libsndfile: any WAV it reads (8-bit unsigned, 16, 24 or 32-bit integer
// or float samples, mono or stereo, any rate from 8,000 to 192,000 Hz)
// comes out as mono float samples at the file's own rate, the channels
// averaged; what is written is mono 16-bit PCM WAV.
//
// A file cut short (a recording stopped by a crash, a partial download)
// reads up to where it ends, and says so: a WAV whose header promises more
// than the file holds. A path of "-" reads standard input or writes
// standard output; a pipe works both ways (the writer keeps the samples
// and writes the whole file when closed, since a WAV header holds the
// length).
#include <sndfile.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zt {

constexpr int kWavMinRate = 8000;
constexpr int kWavMaxRate = 192000;

// Reads a sound file a period at a time.
class WavReader {
 public:
  WavReader() = default;
  ~WavReader() { close(); }
  WavReader(const WavReader&) = delete;
  WavReader& operator=(const WavReader&) = delete;

  // Opens the file ("-" for standard input). Returns an empty string on
  // success, else one line naming the file and what is wrong with it.
  std::string open(const std::string& path);
  void close();
  bool is_open() const { return m_file != nullptr; }

  int sample_rate() const { return m_rate; }
  int channels() const { return m_channels; }
  // Returns the length the header gives, in frames (samples per channel).
  int64_t frames() const { return m_frames; }
  // Returns whether the header promises more than the file holds: known
  // at open for a file, once the end was read for a pipe.
  bool truncated() const { return m_truncated || (m_at_end && m_read < m_frames); }

  // Reads up to n mono samples into `out`. Returns how many; 0 at the end
  // of the file.
  size_t read(float* out, size_t n);

 private:
  SNDFILE* m_file = nullptr;
  int m_rate = 0;
  int m_channels = 0;
  int64_t m_frames = 0;
  int64_t m_read = 0;
  bool m_truncated = false;
  bool m_at_end = false;
  std::vector<float> m_frame_buf;
};

// A whole file's sound, mono at its own rate.
struct WavAudio {
  int sample_rate = 0;
  int channels = 0;  // as in the file
  bool truncated = false;
  std::vector<float> samples;
};

// Reads a whole sound file ("-" for standard input) into `out`. Returns an
// empty string on success, else the reason in one line.
std::string read_wav(const std::string& path, WavAudio& out);

// Writes a mono 16-bit WAV file. Samples beyond -1..1 are clipped. A file
// on disk has its header brought up to date with every write, so that what
// was written up to a crash is a whole WAV file.
class WavWriter {
 public:
  WavWriter() = default;
  ~WavWriter() { close(); }
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  // Creates (or empties) the file ("-" for standard output) for a sample
  // rate. Returns an empty string on success, else the reason in one line.
  std::string open(const std::string& path, int sample_rate);
  // Appends mono samples. Returns an empty string, or what went wrong.
  std::string write(const float* samples, size_t n);
  // Finishes the file. Returns an empty string, or what went wrong.
  std::string close();
  bool is_open() const { return m_file != nullptr || m_streaming; }
  int sample_rate() const { return m_rate; }
  // Returns how many samples were written.
  int64_t written() const { return m_written; }

 private:
  std::string m_path;
  SNDFILE* m_file = nullptr;
  int m_rate = 0;
  int64_t m_written = 0;
  // Standard output that is not a file: the samples are kept until close.
  bool m_streaming = false;
  int m_fd = -1;
  std::vector<float> m_kept;
};

// Writes mono samples as a whole WAV file ("-" for standard output).
// Returns an empty string on success, else the reason in one line.
std::string write_wav(const std::string& path, int sample_rate, const std::vector<float>& samples);

}  // namespace zt
