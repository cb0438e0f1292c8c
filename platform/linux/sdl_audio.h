#pragma once
// The window's sound: the speaker's tones played through SDL's audio (the
// desktop's sound server or ALSA, as SDL finds them). The device is opened
// with the first tone and closed once the tones have been silent for a
// while, so that no audio thread runs while nothing sounds.
#include <memory>
#include <string>

#include "platform/linux/tone_out.h"

namespace zt {

// Returns the player for a device name ("" for the default device), after
// checking that the device opens; nullptr and *error when it does not.
std::unique_ptr<PlayedTones> open_sdl_tones(const std::string& device, std::string* error);

}  // namespace zt
