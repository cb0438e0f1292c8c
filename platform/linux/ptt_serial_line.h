#pragma once
// A serial device's RTS or DTR line as the push-to-talk of a sound-card
// terminal unit (a USB adapter's line, or the keying transistor of a radio
// interface). The device is taken as serial_take.h says: both lines down
// right after opening, again when it is given back, and on a terminating
// signal. A device lost while running (unplugged) is said by problem() and
// taken again when it is next keyed (the sound unit keys a line in
// trouble again about once a second while the transmitter should be on).
#include <mutex>
#include <string>

#include "platform/linux/serial_take.h"
#include "platform/push_to_talk.h"

namespace zt {

class SerialLinePtt : public PushToTalk {
 public:
  enum class Line { kRts, kDtr };

  SerialLinePtt(std::string path, Line line) : m_path(std::move(path)), m_line(line) {}
  // Unkeys and gives the device back.
  ~SerialLinePtt() override;
  SerialLinePtt(const SerialLinePtt&) = delete;
  SerialLinePtt& operator=(const SerialLinePtt&) = delete;

  // Takes the device. Returns an empty string, or the reason (a device
  // without modem lines, such as a pseudo-terminal, is refused).
  std::string open();
  void set(bool keyed) override;
  std::string problem() const override;

 private:
  std::string take_locked();  // "" or the reason
  std::string label() const;  // "push-to-talk rts:", the start of each message

  std::string m_path;
  Line m_line;
  mutable std::mutex m_lock;
  TakenTty m_tty;
  std::string m_problem;
};

}  // namespace zt
