#pragma once
// Turns the push-to-talk setting into the keying line of a sound-card
// terminal unit, opened and unkeyed.
#include <memory>
#include <string>

#include "config/modem_options.h"
#include "platform/push_to_talk.h"

namespace zt {

struct PttOpenResult {
  std::unique_ptr<PushToTalk> ptt;  // null for none (the radio's VOX) and on failure
  std::string error;                // one line saying what failed
};

// Returns the opened push-to-talk for a setting.
PttOpenResult open_push_to_talk(const PushToTalkConfig& config);

}  // namespace zt
