/*
 * Builds the keying object for the configured kind and opens it; ownership passes to the caller
 * only if open() returns an empty string, otherwise the object is destroyed on return.
 */
#include "platform/linux/ptt_open.h"

#include "platform/linux/ptt_hamlib.h"
#include "platform/linux/ptt_serial_line.h"

namespace zt {

PttOpenResult open_push_to_talk(const PushToTalkConfig& config) {
  using Kind = PushToTalkConfig::Kind;
  PttOpenResult r;
  switch (config.kind) {
    case Kind::kNone:
      // Null with an empty error: callers tell this from a failure by the error text.
      return r;
    case Kind::kRts:
    case Kind::kDtr: {
      auto line = std::make_unique<SerialLinePtt>(
          config.device, config.kind == Kind::kRts ? SerialLinePtt::Line::kRts : SerialLinePtt::Line::kDtr);
      r.error = line->open();
      if (r.error.empty()) r.ptt = std::move(line);
      return r;
    }
    case Kind::kHamlib:
    case Kind::kRigctld: {
      auto rig = std::make_unique<HamlibPtt>(config);
      r.error = rig->open();
      if (r.error.empty()) r.ptt = std::move(rig);
      return r;
    }
  }
  return r;
}

}  // namespace zt
