#pragma once
// The push-to-talk of a sound-card terminal unit: what keys the radio's
// transmitter while the UART's RTS is up. A radio on VOX has none; the
// Linux backends key the RTS or DTR line of a serial device or a rig
// through its own command.
#include <string>

namespace zt {

class PushToTalk {
 public:
  virtual ~PushToTalk() = default;
  // Keys (true) or unkeys the transmitter. Returns at once; a slow rig
  // command is carried out in the background, the latest request winning.
  virtual void set(bool keyed) = 0;
  // Returns what is wrong with the keying line (a device lost, a rig that
  // does not answer), for the status row; empty while it works.
  virtual std::string problem() const { return {}; }
};

}  // namespace zt
