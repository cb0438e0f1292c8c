/*
 * Builds a SoundLine from a device-map target, over two ALSA ports or over a pair of sound files.
 * Both ways end in open_line(), which opens the push-to-talk, then the line with its ports, and
 * returns either a running line or null with the reason in *error.
 */
#include "platform/linux/sound_open.h"

#include "platform/linux/alsa_port.h"
#include "platform/linux/ptt_open.h"
#include "platform/linux/sound_line.h"
#include "platform/linux/wav_port.h"

namespace zt {

namespace {

std::unique_ptr<SerialHost> open_line(const std::string& label, Uart8250& uart, Machine& machine,
                                      const ModemHostConfig& modem, std::unique_ptr<SoundPort> capture,
                                      std::unique_ptr<SoundPort> playback, std::string* error) {
  // Opened before the line, so a push-to-talk that fails ends the attempt before the line's
  // threads start.
  PttOpenResult ptt = open_push_to_talk(modem.ptt);
  if (!ptt.error.empty()) {
    *error = ptt.error;
    return nullptr;
  }
  modem::ModemSettings settings{modem.mark_hz, modem.shift_hz, modem.reverse};
  auto line = std::make_unique<SoundLine>(label, uart, machine, settings, std::move(ptt.ptt), std::move(capture),
                                          std::move(playback));
  *error = line->open();
  // Returning here destroys the line, and with it the push-to-talk and both ports it owns.
  if (!error->empty()) return nullptr;
  return line;
}

}  // namespace

std::unique_ptr<SerialHost> open_audio_line(const std::string& target, Uart8250& uart, Machine& machine,
                                            const ModemHostConfig& modem, std::string* error) {
  return open_line("audio:" + target, uart, machine, modem, std::make_unique<AlsaPort>(target, true),
                   std::make_unique<AlsaPort>(target, false), error);
}

std::unique_ptr<SerialHost> open_wav_line(const std::string& target, Uart8250& uart, Machine& machine,
                                          const ModemHostConfig& modem, std::string* error) {
  // The target comes without its prefix, which is put back for the parser.
  SoundTarget t = sound_target("wav:" + target);
  auto in = std::make_unique<WavInPort>(t.in);
  // The output has the received file's rate.
  if (std::string e = in->open(); !e.empty()) {
    *error = "wav:" + target + ": " + e;
    return nullptr;
  }
  // Read before the call below, which moves the port away. SoundLine::open() calls open() on that
  // port a second time.
  int rate = in->rate();
  return open_line("wav:" + target, uart, machine, modem, std::move(in), std::make_unique<WavOutPort>(t.out, rate),
                   error);
}

}  // namespace zt
