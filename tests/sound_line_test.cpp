// The sound-card terminal unit's Linux driver: through ALSA (the file
// plugin over the null device, as no sound card exists here), and with
// scripted devices that vanish, stop delivering and come back; a sound
// file cut short.
#include "platform/linux/sound_line.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/linux/alsa_port.h"
#include "platform/linux/sound_open.h"
#include "platform/linux/wav_port.h"
#include "tests/serial_test_util.h"
#include "tests/temp_dir.h"

namespace zt {
namespace {

using testing_serial::Received;
using testing_serial::WakeMachine;

// Returns the audio of Baudot codes at 45.45 baud: mark, the codes, mark.
std::vector<float> signal_of(const std::vector<uint8_t>& codes, double rate) {
  modem::Modulator mod(rate, {}, {});
  mod.set_carrier(true);
  std::vector<float> out(static_cast<size_t>(rate / 2));
  mod.render(out.data(), out.size());
  for (uint8_t c : codes) mod.send(c);
  while (!mod.ready()) {
    size_t at = out.size();
    out.resize(at + 64);
    mod.render(out.data() + at, 64);
  }
  size_t at = out.size();
  out.resize(at + static_cast<size_t>(rate / 2));
  mod.render(out.data() + at, out.size() - at);
  return out;
}

const std::vector<uint8_t> kRyry = {0x1F, 0x0A, 0x15, 0x0A, 0x15, 0x04};  // LTRS R Y R Y space

// ALSA's configuration for this process (read once, so one folder for
// every test): pcm.zt_file captures from `in` and plays into `out` (raw
// samples in the format the port chose: 32-bit float).
class AlsaFilePlugin : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::remove(out);
    // The file plugin also writes what it captures, so each way has its own.
    std::ofstream(home.path + "/.asoundrc")
        << "pcm.zt_file {\n  type asym\n"
        << "  playback.pcm { type file slave.pcm null format raw file \"" << out << "\" }\n"
        << "  capture.pcm { type file slave.pcm null format raw file \"/dev/null\" infile \"" << in << "\" }\n}\n";
    setenv("HOME", home.path.c_str(), 1);
  }
  void write_in(const std::vector<float>& samples) {
    std::ofstream f(in, std::ios::binary);
    f.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size() * 4));
  }
  std::vector<float> read_out() {
    std::string bytes = file_text(out);
    std::vector<float> v(bytes.size() / 4);
    std::memcpy(v.data(), bytes.data(), v.size() * 4);
    return v;
  }
  static inline TempDir home{"/tmp/zt-alsa-XXXXXX"};
  std::string in = home.path + "/in.raw", out = home.path + "/out.raw";
};

TEST_F(AlsaFilePlugin, PortsMoveTheSamplesAtTheDevicesFormatInRealTime) {
  std::vector<float> ramp(9600);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i % 480) / 480.0f - 0.5f;
  write_in(ramp);
  AlsaPort capture("zt_file", true), playback("zt_file", false);
  ASSERT_EQ(capture.open(), "");
  ASSERT_EQ(playback.open(), "");
  EXPECT_EQ(capture.rate(), 48000);
  EXPECT_EQ(capture.period(), 480u);
  std::vector<float> got, buf(480);
  std::string error;
  auto start = std::chrono::steady_clock::now();
  while (got.size() < ramp.size()) {
    long n = capture.transfer(buf.data(), buf.size(), -1, &error);
    ASSERT_GT(n, 0) << error;
    got.insert(got.end(), buf.begin(), buf.begin() + n);
    ASSERT_EQ(playback.transfer(buf.data(), static_cast<size_t>(n), -1, &error), n) << error;
  }
  // 0.2 s of sound: the devices have no clock of their own, the port holds
  // them to real time (less the buffers it may fill at once).
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
  got.resize(ramp.size());
  EXPECT_EQ(got, ramp);
  playback.drain(-1);
  playback.close();
  std::vector<float> written = read_out();
  ASSERT_GE(written.size(), ramp.size());
  EXPECT_TRUE(std::equal(ramp.begin(), ramp.end(), written.begin()));

  AlsaPort missing("zt_no_such_device", true);
  std::string why = missing.open();
  EXPECT_EQ(why.rfind("cannot open the sound device for capture (", 0), 0u) << why;
  EXPECT_EQ(why.find('\n'), std::string::npos);
}

TEST_F(AlsaFilePlugin, TheLineReceivesAndSendsThroughAlsa) {
  write_in(signal_of(kRyry, 48000));
  WakeMachine machine;
  Uart8250 uart(0x2F8);
  Received rx;
  rx.install(uart);
  std::string error;
  std::unique_ptr<SerialHost> line = open_audio_line("zt_file", uart, machine, {}, &error);
  ASSERT_NE(line, nullptr) << error;
  uart.attach(line.get());
  testing_serial::setup_uart(uart, 2560, kLcrStopBits);
  ASSERT_TRUE(machine.wait_for([&] { return rx.size() >= kRyry.size(); }, std::chrono::seconds(10)));
  EXPECT_EQ(rx.get(), kRyry);

  // Sent: LTRS with RTS up, into the output file.
  uart.out(kUartMcr, kMcrOut2 | kMcrRts);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // mark first, as the program sends it
  uart.out(kUartRbr, 0x1F);
  ASSERT_TRUE(machine.wait_for([&] { return (uart.line_status() & kLsrTxEmpty) != 0; }));
  uart.out(kUartMcr, kMcrOut2);
  // What the file holds once the playback thread has written it out (with
  // a little silence after it, for the decoder to finish the character).
  auto heard = [&] {
    std::vector<float> sent = read_out();
    sent.resize(sent.size() + 4800, 0.0f);
    modem::Demodulator demod(48000, {}, {});
    std::vector<uint8_t> codes;
    demod.feed(sent.data(), sent.size(), [&](uint8_t c, bool) { codes.push_back(c); });
    return codes;
  };
  for (int i = 0; i < 250 && heard().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  uart.attach(nullptr);
  line.reset();
  EXPECT_EQ(heard(), std::vector<uint8_t>{0x1F});
}

// A sound device as a script: a signal to deliver, and faults to play.
class ScriptedPort : public SoundPort {
 public:
  ScriptedPort(bool capture, std::vector<float> audio = {}) : m_capture(capture), m_audio(std::move(audio)) {}
  std::atomic<bool> gone{false};     // transfers fail, opens fail
  std::atomic<bool> silent{false};   // a capture delivers nothing
  std::atomic<int> opens{0};
  std::string open() override {
    if (gone) return "the sound device is not there";
    ++opens;
    return "";
  }
  void close() override {}
  int rate() const override { return 8000; }
  size_t period() const override { return 80; }
  long transfer(float* samples, size_t n, int stop_fd, std::string* error) override {
    pollfd p{stop_fd, POLLIN, 0};
    if (poll(&p, 1, 10) > 0) return 0;  // 10 ms a period, as a device
    if (gone) {
      *error = "the sound device is gone (No such device)";
      return -1;
    }
    if (!m_capture) return static_cast<long>(n);
    if (silent) {
      poll(&p, 1, 200);
      return 0;
    }
    for (size_t i = 0; i < n; ++i) samples[i] = m_at < m_audio.size() ? m_audio[m_at++] : 0.0f;
    return static_cast<long>(n);
  }
  void rewind() { m_at = 0; }

 private:
  bool m_capture;
  std::vector<float> m_audio;
  std::atomic<size_t> m_at{0};
};

struct RecordingPtt : PushToTalk {
  std::mutex lock;
  std::vector<bool> calls;
  void set(bool keyed) override {
    std::lock_guard g(lock);
    calls.push_back(keyed);
  }
  std::vector<bool> get() {
    std::lock_guard g(lock);
    return calls;
  }
};

// Returns the entries of a folder of /proc/self (descriptors, threads).
size_t entries(const char* dir) {
  size_t n = 0;
  for (auto it = std::filesystem::directory_iterator(dir); it != std::filesystem::directory_iterator(); ++it) ++n;
  return n;
}

TEST(SoundLineFaults, ADeviceThatVanishesOrFallsSilentIsSaidAndTakenAgain) {
  WakeMachine machine;
  Uart8250 uart(0x2F8);
  Received rx;
  rx.install(uart);
  const size_t fds = entries("/proc/self/fd"), threads = entries("/proc/self/task");
  auto* cap = new ScriptedPort(true, signal_of(kRyry, 8000));
  auto* play = new ScriptedPort(false);
  auto* ptt = new RecordingPtt;
  SoundLine line("audio:usb", uart, machine, {}, std::unique_ptr<PushToTalk>(ptt), std::unique_ptr<SoundPort>(cap),
                 std::unique_ptr<SoundPort>(play));
  ASSERT_EQ(line.open(), "");
  uart.attach(&line);
  testing_serial::setup_uart(uart, 2560, kLcrStopBits);
  ASSERT_TRUE(machine.wait_for([&] { return rx.size() >= kRyry.size(); }, std::chrono::seconds(10)));

  // Unplugged: said, with the device's name; reception resumes once back.
  cap->gone = true;
  ASSERT_TRUE(machine.wait_for([&] { return !line.problem().empty(); }));
  EXPECT_EQ(line.problem(), "audio:usb: the sound device is gone (No such device); retrying");
  ASSERT_TRUE(machine.wait_for([&] { return line.problem().find("is not there; retrying") != std::string::npos; }));
  cap->rewind();
  cap->gone = false;
  ASSERT_TRUE(machine.wait_for([&] { return line.problem().empty(); }, std::chrono::seconds(5)));
  ASSERT_TRUE(machine.wait_for([&] { return rx.size() >= 2 * kRyry.size(); }, std::chrono::seconds(10)));

  // Falling silent (a stalled device) is a fault of its own.
  cap->silent = true;
  ASSERT_TRUE(machine.wait_for([&] { return !line.problem().empty(); }, std::chrono::seconds(5)));
  EXPECT_EQ(line.problem(), "audio:usb: no sound comes from the device; retrying");
  cap->silent = false;
  ASSERT_TRUE(machine.wait_for([&] { return line.problem().empty(); }, std::chrono::seconds(5)));

  // The output lost while sending: unkeyed at once, codes still take their
  // time (the program is never left waiting), keyed again once it is back.
  uart.out(kUartMcr, kMcrOut2 | kMcrRts);
  EXPECT_EQ(ptt->get(), std::vector<bool>{true});
  play->gone = true;
  ASSERT_TRUE(machine.wait_for([&] { return ptt->get().size() == 2; }));
  EXPECT_EQ(ptt->get(), (std::vector<bool>{true, false}));
  uart.out(kUartRbr, 0x1F);
  ASSERT_TRUE(machine.wait_for([&] { return (uart.line_status() & kLsrTxEmpty) != 0; }));
  play->gone = false;
  ASSERT_TRUE(machine.wait_for([&] { return ptt->get().size() == 3; }, std::chrono::seconds(5)));
  EXPECT_TRUE(ptt->get().back());
  line.close();  // the way out unkeys
  EXPECT_EQ(ptt->get(), (std::vector<bool>{true, false, true, false}));
  // Every loss and return was served by the line's own two threads, which
  // are gone now with their descriptor.
  EXPECT_EQ(entries("/proc/self/fd"), fds);
  EXPECT_EQ(entries("/proc/self/task"), threads);
  uart.attach(nullptr);
}

TEST(SoundLineFaults, ASoundFileCutShortIsSaidOnceItsEndIsReached) {
  TempDir dir("/tmp/zt-wavline-XXXXXX");
  std::string in = dir.path + "/cut.wav";
  ASSERT_EQ(write_wav(in, 8000, signal_of(kRyry, 8000)), "");
  std::filesystem::resize_file(in, 44 + 2 * 4000);  // half a second of the sound
  WakeMachine machine;
  Uart8250 uart(0x2F8);
  std::string error;
  std::unique_ptr<SerialHost> line = open_wav_line(in, uart, machine, {}, &error);
  ASSERT_NE(line, nullptr) << error;
  uart.attach(line.get());
  testing_serial::setup_uart(uart, 2560, kLcrStopBits);
  ASSERT_TRUE(machine.wait_for([&] { return !line->problem().empty(); }, std::chrono::seconds(5)));
  EXPECT_EQ(line->problem().rfind(in + ": the file is cut short (", 0), 0u) << line->problem();
  uart.attach(nullptr);

  // A file that is no sound refuses the line at once.
  std::ofstream(dir.path + "/notes.wav") << "73";
  EXPECT_EQ(open_wav_line(dir.path + "/notes.wav", uart, machine, {}, &error), nullptr);
  EXPECT_EQ(error.rfind("wav:" + dir.path + "/notes.wav: " + dir.path + "/notes.wav: cannot read as a sound file", 0),
            0u)
      << error;
}

}  // namespace
}  // namespace zt
