#pragma once
// The PC speaker: channel 2 of the 8253 timer (command port 0x43, data port
// 0x42) feeding the speaker through the gate and data bits of port 0x61.
// A tone sounds while both bits are set; the sink hears each start and stop.
#include <cstdint>
#include <vector>

namespace zt {

// Port 0x61 bits.
constexpr uint8_t kSpeakerGate = 0x01;  // bit 0: timer 2 gate
constexpr uint8_t kSpeakerData = 0x02;  // bit 1: speaker data enable

class ToneSink {
 public:
  virtual ~ToneSink() = default;
  virtual void tone_on(int hz) = 0;
  virtual void tone_off() = 0;
};

class Speaker {
 public:
  static constexpr uint32_t kPitClock = 1193182;

  explicit Speaker(ToneSink* sink = nullptr) : m_sink(sink) {}
  void set_sink(ToneSink* sink) { m_sink = sink; }

  uint8_t in(uint16_t port) const { return port == 0x61 ? m_port61 : 0xFF; }
  void out(uint16_t port, uint8_t value);

  // Returns the frequency the channel 2 divisor gives (0 when unset).
  int frequency() const { return m_divisor ? static_cast<int>(kPitClock / m_divisor) : 0; }
  bool sounding() const { return (m_port61 & 3) == 3; }

 private:
  ToneSink* m_sink;
  uint8_t m_port61 = 0x30;   // reset: gate and data off, parity checks off
  uint16_t m_divisor = 0;
  uint8_t m_mode = 0;        // last command byte written to 0x43
  bool m_low_next = true;    // the next data byte is the low byte
};

}  // namespace zt
