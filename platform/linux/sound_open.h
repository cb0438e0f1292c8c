#pragma once
// Opens the sound-card terminal unit for a COM target: "audio:DEVICE" (an
// ALSA device, both ways) or "wav:IN.wav[,OUT.wav]" (sound files), with the
// push-to-talk and tones of the host configuration.
#include <memory>
#include <string>

#include "config/modem_options.h"
#include "platform/machine.h"
#include "platform/uart.h"

namespace zt {

// `target` is the entry without its prefix. Returns the opened line, or
// null with the reason in *error.
std::unique_ptr<SerialHost> open_audio_line(const std::string& target, Uart8250& uart, Machine& machine,
                                            const ModemHostConfig& modem, std::string* error);
std::unique_ptr<SerialHost> open_wav_line(const std::string& target, Uart8250& uart, Machine& machine,
                                          const ModemHostConfig& modem, std::string* error);

}  // namespace zt
