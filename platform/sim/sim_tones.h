#pragma once
// Records every tone with its frequency and its start and end on the
// virtual clock.
#include <cstdint>
#include <vector>

#include "platform/machine.h"
#include "platform/speaker.h"

namespace zt {

struct ToneRecord {
  int hz;
  int64_t start_us;
  int64_t end_us;  // -1 while sounding
  // Returns the length in whole ticks (rounded).
  int ticks() const { return end_us < 0 ? -1 : static_cast<int>(((end_us - start_us) * 182 + 5000000) / 10000000); }
};

class SimTones : public ToneSink {
 public:
  explicit SimTones(Machine& m) : m_machine(m) {}
  void tone_on(int hz) override { records.push_back({hz, m_machine.now_us(), -1}); }
  void tone_off() override {
    if (!records.empty()) records.back().end_us = m_machine.now_us();
  }
  std::vector<ToneRecord> records;

 private:
  Machine& m_machine;
};

}  // namespace zt
