#pragma once
// The sound-card terminal unit: the far end of a UART made of the modem's
// demodulator and modulator, so that the program sees an 8250 and nothing
// else. The host's sound driver (a sound card, sound files) feeds it the
// received audio and takes what it transmits.
//
// UART side (SerialHost): the divisor and line control set the modem's
// speed and word length, as the speed and code keys change them. RTS puts
// the carrier on and keys the push-to-talk; DTR keys the Morse tone at the
// signal's centre. Each code written to the transmit register goes out at
// the line rate and is reported gone (transmitted()) at the sample where
// its last stop bit ends, so that the program keeps one code in flight; the
// output then waits a moment for the program's next code, which follows
// without a gap. A code sent with RTS down takes its
// time in silence. Received characters go to the receive register with
// data-ready, and with a framing error when the stop bit was space; none
// are received while RTS is up (a radio hears nothing while it sends).
//
// Driver side: capture() takes received audio, playback() renders what is
// sent. on_air() says whether the output is wanted (RTS up, a code on the
// line, the Morse key down, and the fall of the last tone); a driver that
// stops its output while nothing is sent calls output_idle() once what it
// rendered has been heard, and the push-to-talk is let go there, after
// the last stop bit. A driver that lost its output device says so with
// set_output_lost(): the transmitter is unkeyed at once and keyed again
// when the device is back while RTS is still up. A push-to-talk that
// reports trouble while keyed is keyed again about once a second of
// output. The push-to-talk is never keyed at start and is unkeyed by
// stop().
//
// The tuning display (platform/tuning/tuning_model.h): with a model
// attached, the received audio also goes through a spectrum tap of its
// own, and each line it gives goes to the model with the receiver's status;
// a click there retunes the unit: both tones move so that their centre is
// where the click put it (the receiver's frequency control searching from
// there), for what is sent too, from the next time nothing is on the air.
//
// The two sides may run in different threads: the modem is guarded by one
// lock, and the UART and the tuning model are called outside it.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/machine.h"
#include "platform/modem/demodulator.h"
#include "platform/modem/modulator.h"
#include "platform/push_to_talk.h"
#include "platform/tuning/spectrum_tap.h"
#include "platform/tuning/tuning_model.h"
#include "platform/uart.h"

namespace zt {

class SoundUnit : public SerialHost, public tuning::TuningSource {
 public:
  // The tail rendered after the last tone ends, so that its fall is heard.
  static constexpr double kTailSeconds = 0.010;
  // How long the output waits, after a code is reported gone while RTS is
  // up, for the program's next code.
  static constexpr std::chrono::milliseconds kNextCodeWait{3};
  // How often a keying line that reports trouble (a serial adapter
  // unplugged and plugged in again) is keyed again while the transmitter
  // should be keyed, in seconds of output.
  static constexpr double kKeyingRetrySeconds = 1.0;

  // `ptt` may be null (the radio's VOX).
  SoundUnit(Uart8250& uart, Machine& machine, modem::ModemSettings settings, std::unique_ptr<PushToTalk> ptt);
  ~SoundUnit() override;
  SoundUnit(const SoundUnit&) = delete;
  SoundUnit& operator=(const SoundUnit&) = delete;

  void set_line(const LineParams& params) override;
  void set_modem_control(uint8_t mcr) override;
  void send(uint8_t code) override;
  // Returns the sound device's trouble, else the push-to-talk's, else "".
  std::string problem() const override;

  // Driver side. Sets the rate of the received audio (a new demodulator)
  // and of the output (a new modulator; a code on the line is reported
  // gone).
  void set_capture_rate(double rate);
  void set_playback_rate(double rate);
  // Takes n received mono samples.
  void capture(const float* mono, size_t n);
  // Renders the next n output samples.
  void playback(float* out, size_t n);
  // Returns whether the output is wanted.
  bool on_air() const;
  // Returns whether the program listens: it has connected the UART's
  // interrupt (MCR OUT2).
  bool listening() const;
  // The driver has stopped its output and everything rendered was heard.
  void output_idle();
  // The output device is lost (true) or back (false).
  void set_output_lost(bool lost);
  // What is wrong with the sound device, for problem(); "" when it works.
  void set_sound_problem(const std::string& text);
  // Called (from any thread, without the lock) when on_air() or
  // listening() may have become true: RTS, DTR or OUT2 up, a code sent.
  // Set once, before the driver starts.
  void set_output_wanted(std::function<void()> hook) { m_output_wanted = std::move(hook); }
  // Unkeys for good: no keying after this (the line is closing).
  void stop();

  // Returns what the receiver measures (tones, signal to noise).
  modem::TuneReport tune() const;
  // Returns the tones as set (moved by retune()).
  modem::ModemSettings settings() const;

  // Feeds the tuning display (null: none) and shows it while the unit
  // lives. Call from the thread that opens and closes the line.
  void attach_tuning(tuning::TuningModel* model);
  // Moves both tones so that their centre is at centre_hz, kept where both
  // stay within 300 to 3,000 Hz; what is being received is dropped.
  void retune(double centre_hz) override;

 private:
  bool sounding_locked() const;  // RTS, a code on the line or the Morse key
  void key_locked(bool keyed);
  // Counts output samples rendered while keyed and keys a troubled line
  // again once kKeyingRetrySeconds of them have gone.
  void retry_keying_locked(size_t rendered);
  // Reports the codes gone since the last call (outside the lock).
  void report_sent(int codes);
  // Returns the receiver's status for the tuning display.
  tuning::Status tuning_status_locked() const;
  // Gives the modulator the retuned tones if nothing is on the air.
  void retune_output_locked();

  Uart8250& m_uart;
  Machine& m_machine;
  modem::ModemSettings m_settings;
  std::unique_ptr<PushToTalk> m_ptt;
  std::function<void()> m_output_wanted;

  mutable std::mutex m_lock;
  std::condition_variable m_code_sent;  // a code came, RTS fell or the unit stopped
  modem::LineFormat m_format;
  std::unique_ptr<modem::Demodulator> m_demod;
  std::unique_ptr<modem::Modulator> m_mod;
  uint8_t m_mcr = 0;
  int m_in_flight = 0;        // codes handed to the modulator, not yet reported gone
  double m_tail_left = 0;     // output samples still wanted after the last tone
  bool m_keyed = false;       // the push-to-talk as last set
  double m_since_retry = 0;   // output samples since the keying was last tried again
  bool m_output_lost = false;
  bool m_stopped = false;
  std::string m_sound_problem;
  // The tuning display: its model and the tap that feeds it (at the
  // capture rate), and whether the modulator still has the old tones.
  tuning::TuningModel* m_tuning = nullptr;
  std::unique_ptr<tuning::SpectrumTap> m_tap;
  bool m_output_retune = false;
};

}  // namespace zt
