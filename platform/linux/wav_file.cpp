/*
 * Reads sound files as mono float samples and writes mono 16-bit WAV, with libsndfile doing the
 * format work. Errors travel as strings, empty for success, so that callers can pass them straight
 * on. The reader mixes several channels down through a scratch buffer. The writer takes one of two
 * paths, chosen when it is opened: straight through libsndfile, or, for standard output that is
 * not a regular file, gathering samples in memory and building the whole file at close. The
 * whole-file helpers at the end of each half are thin loops over these two classes.
 */
#include "platform/linux/wav_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace zt {

namespace {

std::string shown(const std::string& path) { return path == "-" ? std::string("standard input") : path; }

// Returns whether libsndfile found the data chunk longer than the file
// (its log then says "data : N (should be M)").
bool header_says_more(SNDFILE* f) {
  char log[2048] = {};
  sf_command(f, SFC_GET_LOG_INFO, log, sizeof log);
  const char* data = std::strstr(log, "\ndata : ");
  if (!data) return false;
  const char* end = std::strchr(data + 1, '\n');
  const char* should = std::strstr(data, "should be");
  // The phrase counts only if it stands before the end of the data chunk's own log line; a later
  // line may carry it for another chunk.
  return should && (!end || should < end);
}

// A growing byte buffer as libsndfile's virtual file.
struct MemoryFile {
  std::vector<unsigned char> bytes;
  sf_count_t at = 0;

  static sf_count_t length(void* self) { return static_cast<sf_count_t>(me(self).bytes.size()); }
  // Any whence other than SEEK_CUR and SEEK_END counts from the start. A position before the start
  // becomes 0, while one past the end is kept: write() then grows the buffer to reach it, and
  // read() finds nothing there.
  static sf_count_t seek(sf_count_t offset, int whence, void* self) {
    MemoryFile& m = me(self);
    sf_count_t base = whence == SEEK_CUR ? m.at : whence == SEEK_END ? length(self) : 0;
    m.at = std::max<sf_count_t>(0, base + offset);
    return m.at;
  }
  static sf_count_t read(void* out, sf_count_t n, void* self) {
    MemoryFile& m = me(self);
    sf_count_t avail = std::max<sf_count_t>(0, length(self) - m.at);
    n = std::min(n, avail);
    std::memcpy(out, m.bytes.data() + m.at, static_cast<size_t>(n));
    m.at += n;
    return n;
  }
  static sf_count_t write(const void* in, sf_count_t n, void* self) {
    MemoryFile& m = me(self);
    size_t end = static_cast<size_t>(m.at + n);
    // Grows only when the write passes the end, so that going back to rewrite the header leaves
    // the samples behind it in place. With 44 bytes held, 8 bytes written at 40 make it 48 long,
    // while 4 bytes written at 4 leave it at 44.
    if (end > m.bytes.size()) m.bytes.resize(end);
    std::memcpy(m.bytes.data() + m.at, in, static_cast<size_t>(n));
    m.at += n;
    return n;
  }
  static sf_count_t tell(void* self) { return me(self).at; }
  static MemoryFile& me(void* self) { return *static_cast<MemoryFile*>(self); }
};

SF_INFO mono16(int sample_rate) {
  SF_INFO info{};
  info.samplerate = sample_rate;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  return info;
}

bool is_pipe_like(int fd) {
  struct stat st;
  // A descriptor that fstat() cannot examine is treated like a pipe too, which picks the path that
  // needs no seeking.
  return fstat(fd, &st) != 0 || !S_ISREG(st.st_mode);
}

}  // namespace

std::string WavReader::open(const std::string& path) {
  close();
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  // No handle exists after a failed open, so the reason is asked for with a null one.
  if (!f) return shown(path) + ": cannot read as a sound file (" + sf_strerror(nullptr) + ")";
  if (info.channels < 1 || info.samplerate < kWavMinRate || info.samplerate > kWavMaxRate) {
    std::string why = info.channels < 1 ? "no channels"
                                        : "sample rate " + std::to_string(info.samplerate) + " Hz is outside " +
                                              std::to_string(kWavMinRate) + " to " + std::to_string(kWavMaxRate);
    // m_file is set only after these checks, so close() would not know of this handle and it has
    // to be closed here.
    sf_close(f);
    return shown(path) + ": " + why;
  }
  m_file = f;
  m_rate = info.samplerate;
  m_channels = info.channels;
  m_frames = info.frames;
  m_read = 0;
  m_at_end = false;
  m_truncated = header_says_more(f);
  return {};
}

void WavReader::close() {
  if (m_file) sf_close(m_file);
  // Cleared so that a second close(), such as the destructor's, does nothing, and is_open() turns
  // false.
  m_file = nullptr;
}

size_t WavReader::read(float* out, size_t n) {
  if (!m_file || n == 0) return 0;
  if (m_channels == 1) {
    sf_count_t got = sf_readf_float(m_file, out, static_cast<sf_count_t>(n));
    // The end is noted only by a read that yields nothing, not by a short one; truncated() relies
    // on this to compare m_read with the header's length.
    if (got <= 0) m_at_end = true;
    got = std::max<sf_count_t>(got, 0);
    m_read += got;
    return static_cast<size_t>(got);
  }
  // Frames come interleaved, so n mono samples need n times the channel count in scratch space.
  m_frame_buf.resize(n * static_cast<size_t>(m_channels));
  sf_count_t got = sf_readf_float(m_file, m_frame_buf.data(), static_cast<sf_count_t>(n));
  if (got <= 0) {
    m_at_end = true;
    return 0;
  }
  const float scale = 1.0f / static_cast<float>(m_channels);
  for (sf_count_t i = 0; i < got; ++i) {
    float sum = 0;
    for (int c = 0; c < m_channels; ++c) sum += m_frame_buf[static_cast<size_t>(i * m_channels + c)];
    // Averaging rather than adding keeps the mix within the range of its inputs: 0.5 left and 0.25
    // right give 0.375.
    out[i] = sum * scale;
  }
  m_read += got;
  return static_cast<size_t>(got);
}

std::string read_wav(const std::string& path, WavAudio& out) {
  WavReader reader;
  if (std::string error = reader.open(path); !error.empty()) return error;
  out.sample_rate = reader.sample_rate();
  out.channels = reader.channels();
  out.samples.clear();
  constexpr size_t kChunk = 8192;
  size_t got;
  do {
    size_t at = out.samples.size();
    // Makes room for a full chunk, reads into it, then trims to what came. A file of 10,000 frames
    // typically takes three rounds: 8,192, 1,808 and 0.
    out.samples.resize(at + kChunk);
    got = reader.read(out.samples.data() + at, kChunk);
    out.samples.resize(at + got);
  } while (got > 0);
  // Asked only after the loop, because the last, empty read is what lets the reader tell that a
  // pipe ended early.
  out.truncated = reader.truncated();
  return {};
}

std::string WavWriter::open(const std::string& path, int sample_rate) {
  close();
  m_path = path == "-" ? std::string("standard output") : path;
  m_rate = sample_rate;
  m_written = 0;
  if (sample_rate < kWavMinRate || sample_rate > kWavMaxRate)
    return m_path + ": sample rate " + std::to_string(sample_rate) + " Hz is outside " + std::to_string(kWavMinRate) +
           " to " + std::to_string(kWavMaxRate);
  // Standard output redirected to a regular file does not come this way: it can be seeked, so the
  // header can be updated in place.
  if (path == "-" && is_pipe_like(STDOUT_FILENO)) {
    m_streaming = true;
    m_fd = STDOUT_FILENO;
    m_kept.clear();
    return {};
  }
  SF_INFO info = mono16(sample_rate);
  // SF_FALSE leaves standard output open when the sound file is closed, as the descriptor belongs
  // to the process.
  m_file = path == "-" ? sf_open_fd(STDOUT_FILENO, SFM_WRITE, &info, SF_FALSE)
                       : sf_open(path.c_str(), SFM_WRITE, &info);
  if (!m_file) return m_path + ": cannot write (" + sf_strerror(nullptr) + ")";
  // Without clipping, a sample beyond full scale could wrap round to the opposite sign when
  // converted to 16 bits.
  sf_command(m_file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  sf_command(m_file, SFC_SET_UPDATE_HEADER_AUTO, nullptr, SF_TRUE);
  return {};
}

std::string WavWriter::write(const float* samples, size_t n) {
  if (m_streaming) {
    m_kept.insert(m_kept.end(), samples, samples + n);
    m_written += static_cast<int64_t>(n);
    return {};
  }
  if (!m_file) return m_path + ": not open";
  sf_count_t put = sf_writef_float(m_file, samples, static_cast<sf_count_t>(n));
  // A partial write still counts what went out before the error is returned.
  if (put > 0) m_written += put;
  if (put != static_cast<sf_count_t>(n)) return m_path + ": cannot write (" + sf_strerror(m_file) + ")";
  return {};
}

std::string WavWriter::close() {
  std::string error;
  if (m_file) {
    if (sf_close(m_file) != 0) error = m_path + ": cannot finish the file";
    m_file = nullptr;
  }
  if (m_streaming) {
    // Cleared before any step that can fail, so that a later close() does not try to send the same
    // samples again.
    m_streaming = false;
    // The whole file in memory, then out in one go.
    MemoryFile mem;
    // The callbacks go by position: length, seek, read, write, tell.
    SF_VIRTUAL_IO io{MemoryFile::length, MemoryFile::seek, MemoryFile::read, MemoryFile::write, MemoryFile::tell};
    SF_INFO info = mono16(m_rate);
    SNDFILE* f = sf_open_virtual(&io, SFM_WRITE, &info, &mem);
    if (!f) return m_path + ": cannot write (" + sf_strerror(nullptr) + ")";
    sf_command(f, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    sf_writef_float(f, m_kept.data(), static_cast<sf_count_t>(m_kept.size()));
    // Closing completes the header with the final lengths in mem, so it has to come before the
    // bytes are sent.
    sf_close(f);
    m_kept.clear();
    size_t at = 0;
    while (at < mem.bytes.size()) {
      // A pipe may take only part of the bytes; the loop goes on from where it stopped and repeats
      // a call that a signal interrupted.
      ssize_t put = ::write(m_fd, mem.bytes.data() + at, mem.bytes.size() - at);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return m_path + ": cannot write (" + std::strerror(errno) + ")";
      at += static_cast<size_t>(put);
    }
  }
  return error;
}

std::string write_wav(const std::string& path, int sample_rate, const std::vector<float>& samples) {
  WavWriter w;
  if (std::string e = w.open(path, sample_rate); !e.empty()) return e;
  if (std::string e = w.write(samples.data(), samples.size()); !e.empty()) return e;
  // Closing explicitly returns errors that the destructor would drop; for a pipe, this is where
  // the bytes are sent.
  return w.close();
}

}  // namespace zt
