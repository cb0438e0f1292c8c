/*
 * Turns the speaker setting into a single tone sink. open() resolves the setting, then selects the
 * bell or builds a WAV or audio sink; sink() hands out the result, which stays owned here. The
 * bell exists from construction, so attach() may come before or after open().
 */
#include "platform/linux/speaker_out.h"

#include "platform/linux/tone_out.h"
#include "platform/linux/window_module.h"

namespace zt {

// One audible signal for each tone; a terminal has no pitch.
class SpeakerOut::Bell : public ToneSink {
 public:
  void tone_on(int) override {
    // Until attach() supplies a display, tones are dropped.
    if (m_ui) m_ui->bell();
  }
  void tone_off() override {}
  Ui* m_ui = nullptr;
};

SpeakerOut::SpeakerOut() : m_bell(std::make_unique<Bell>()) {}
SpeakerOut::~SpeakerOut() = default;

std::string SpeakerOut::open(const DisplayHostConfig& display, std::string* notice, const WindowModule* window) {
  const SpeakerChoice choice = speaker_for(display);
  switch (choice.kind) {
    case SpeakerChoice::Kind::kDefault:
    case SpeakerChoice::Kind::kBell:
      m_use_bell = true;
      return "";
    case SpeakerChoice::Kind::kOff:
      return "";
    case SpeakerChoice::Kind::kWav: {
      auto wav = std::make_unique<WavTones>();
      if (std::string e = wav->open(choice.file); !e.empty()) return "speaker: " + e;
      m_sink = std::move(wav);
      return "";
    }
    case SpeakerChoice::Kind::kAudio: {
      std::string error;
      if (display.window && !(window && window->loaded())) return "speaker: the window front end is not loaded";
      m_sink = display.window ? window->open_tones(choice.device, &error) : open_alsa_tones(choice.device, &error);
      if (m_sink) return "";
      const std::string what = "no sound device for the speaker" +
                               (choice.device.empty() ? std::string() : " '" + choice.device + "'") + ": " + error;
      // Tests the setting as configured, not the resolved choice: a default that became audio and
      // failed leaves m_sink null yet succeeds.
      if (display.speaker.kind == SpeakerChoice::Kind::kDefault) {
        if (notice) *notice = what + " (the tones go unheard)";
        return "";
      }
      return what;
    }
  }
  return "";
}

void SpeakerOut::attach(Ui& ui) { m_bell->m_ui = &ui; }

// Null before open(), when the speaker is off, or when opening the sink failed.
ToneSink* SpeakerOut::sink() { return m_use_bell ? m_bell.get() : m_sink.get(); }

}  // namespace zt
