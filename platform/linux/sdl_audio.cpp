/*
 * Plays tones by letting an SDL audio callback pull mono float samples from a synthesizer.
 * open_sdl_tones() has check() start SDL's audio, open the device once as a trial and close it
 * again before the thread starts. After that play() opens the device when it is needed and rest()
 * closes it.
 */
#include "platform/linux/sdl_audio.h"

#include <SDL2/SDL.h>

namespace zt {

namespace {

class SdlTones : public PlayedTones {
 public:
  explicit SdlTones(std::string device) : m_device(std::move(device)) {}
  ~SdlTones() override {
    // The thread ends first, since play() and rest() change m_dev without a lock.
    stop_thread();
    close();
    if (m_audio_init) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    // The last part of SDL in use shuts the rest down (as the window does).
    if (m_audio_init && SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
  }

  std::string check() {
    // Set before SDL starts, or SDL would catch SIGINT and SIGTERM itself and turn them into quit
    // events.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return SDL_GetError();
    m_audio_init = true;
    std::string e = open();
    if (!e.empty()) return e;
    close();
    start_thread();
    return "";
  }

 protected:
  bool play() override {
    if (!m_dev && !open().empty()) return false;
    // SDL opens a device paused; the callback runs only from here on.
    SDL_PauseAudioDevice(m_dev, 0);
    while (!stopping()) {
      wait_event(100000);
      if (rested()) break;
    }
    return true;
  }
  void rest() override { close(); }

 private:
  static void callback(void* self, Uint8* stream, int len) {
    auto* t = static_cast<SdlTones*>(self);
    // SDL gives len in bytes: 2048 asks for 512 floats.
    t->m_synth.render(reinterpret_cast<float*>(stream), len / static_cast<int>(sizeof(float)));
  }

  std::string open() {
    SDL_AudioSpec want{}, have{};
    want.freq = 48000;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = callback;
    want.userdata = this;
    m_dev = SDL_OpenAudioDevice(m_device.empty() ? nullptr : m_device.c_str(), 0, &want, &have,
                                SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (!m_dev) return SDL_GetError();
    // Only the rate may differ from what was asked, e.g. 44100; without this the pitch would be
    // off.
    m_synth.set_rate(have.freq);
    return "";
  }
  void close() {
    if (m_dev) SDL_CloseAudioDevice(m_dev);
    m_dev = 0;
  }

  std::string m_device;
  SDL_AudioDeviceID m_dev = 0;
  bool m_audio_init = false;
};

}  // namespace

std::unique_ptr<PlayedTones> open_sdl_tones(const std::string& device, std::string* error) {
  auto t = std::make_unique<SdlTones>(device);
  std::string e = t->check();
  if (!e.empty()) {
    if (error) *error = e;
    return nullptr;
  }
  return t;
}

}  // namespace zt
