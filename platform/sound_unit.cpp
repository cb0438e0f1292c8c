#include "platform/sound_unit.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace zt {

namespace {

// Returns the modem's format for the UART's line parameters.
modem::LineFormat format_for(const LineParams& p) {
  // The word length field counts from 5 data bits: 5 gives 0 and 7 gives 2.
  uint8_t lcr = static_cast<uint8_t>((p.data_bits - 5) & kLcrWordMask);
  if (p.stop_bits > 1) lcr |= kLcrStopBits;
  return modem::line_format(static_cast<uint16_t>(p.divisor), lcr);
}

}  // namespace

SoundUnit::SoundUnit(Uart8250& uart, Machine& machine, modem::ModemSettings settings,
                     std::unique_ptr<PushToTalk> ptt)
    : m_uart(uart), m_machine(machine), m_settings(settings), m_ptt(std::move(ptt)) {
  m_format = format_for(line_params(2560, kLcrStopBits));  // until the program sets the line up
}

SoundUnit::~SoundUnit() {
  attach_tuning(nullptr);
  stop();
}

void SoundUnit::key_locked(bool keyed) {
  // After stop() every request becomes an unkey, and a request for the present state does not
  // reach the push-to-talk.
  if (m_stopped) keyed = false;
  if (keyed == m_keyed) return;
  m_keyed = keyed;
  if (m_ptt) m_ptt->set(keyed);
}

void SoundUnit::stop() {
  std::lock_guard g(m_lock);
  key_locked(false);
  m_stopped = true;
  m_code_sent.notify_all();
}

void SoundUnit::set_line(const LineParams& params) {
  std::lock_guard g(m_lock);
  m_format = format_for(params);
  if (m_demod) m_demod->reconfigure(m_settings, m_format);
  if (m_mod) m_mod->reconfigure(m_settings, m_format);
  m_output_retune = false;
}

void SoundUnit::set_modem_control(uint8_t mcr) {
  bool wanted;
  {
    std::lock_guard g(m_lock);
    bool rts = mcr & kMcrRts;
    bool rose = rts && !(m_mcr & kMcrRts);
    retune_output_locked();  // before the new keying, with the old lines
    m_mcr = mcr;
    if (m_mod) {
      m_mod->set_carrier(rts);
      m_mod->set_cw_key(mcr & kMcrDtr);
    }
    // Keyed before the carrier's first sample; let go once the last was heard.
    if (rose && !m_output_lost) key_locked(true);
    wanted = sounding_locked() || (mcr & kMcrOut2);
  }
  m_code_sent.notify_all();
  if (wanted && m_output_wanted) m_output_wanted();
}

void SoundUnit::send(uint8_t code) {
  bool gone_at_once;
  {
    std::lock_guard g(m_lock);
    // With no modulator yet, nothing would render the code, so it is reported gone at once to keep
    // the program from waiting for it.
    gone_at_once = !m_mod;
    if (m_mod) {
      m_mod->send(code);
      // Without a line rate (divisor 0) the modulator takes nothing.
      gone_at_once = m_mod->ready();
      if (!gone_at_once) ++m_in_flight;
    }
  }
  m_code_sent.notify_all();
  if (gone_at_once) {
    report_sent(1);
    return;
  }
  if (m_output_wanted) m_output_wanted();
}

std::string SoundUnit::problem() const {
  std::lock_guard g(m_lock);
  if (!m_sound_problem.empty()) return m_sound_problem;
  return m_ptt ? m_ptt->problem() : std::string();
}

void SoundUnit::set_capture_rate(double rate) {
  std::lock_guard g(m_lock);
  if (m_demod && m_demod->sample_rate() == rate) return;
  m_demod = std::make_unique<modem::Demodulator>(rate, m_settings, m_format);
  if (m_tuning) m_tap = std::make_unique<tuning::SpectrumTap>(rate, m_tuning->span(), tuning::kBins);
}

void SoundUnit::set_playback_rate(double rate) {
  int dropped = 0;
  {
    std::lock_guard g(m_lock);
    if (m_mod && m_mod->sample_rate() == rate) return;
    m_mod = std::make_unique<modem::Modulator>(rate, m_settings, m_format);
    m_output_retune = false;
    m_mod->set_carrier(m_mcr & kMcrRts);
    m_mod->set_cw_key(m_mcr & kMcrDtr);
    dropped = std::exchange(m_in_flight, 0);
  }
  report_sent(dropped);
}

void SoundUnit::capture(const float* mono, size_t n) {
  std::vector<std::pair<uint8_t, bool>> heard;
  std::vector<tuning::Line> lines;
  tuning::Status status;
  tuning::TuningModel* model = nullptr;
  {
    std::lock_guard g(m_lock);
    if (!m_demod) return;
    if (m_tap) {
      // The spectrum of what arrives, before the demodulator has taken it
      // (its status then is the status of the whole period).
      m_tap->feed(mono, n, [&](const uint8_t* levels, int bins) {
        lines.emplace_back();
        std::copy(levels, levels + std::min(bins, tuning::kBins), lines.back().begin());
      });
    }
    m_demod->feed(mono, n, [&](uint8_t code, bool framing_error) { heard.emplace_back(code, framing_error); });
    // Half duplex: what comes in while the transmitter is keyed is not heard.
    if (m_mcr & kMcrRts) heard.clear();
    if (!lines.empty()) {
      status = tuning_status_locked();
      model = m_tuning;
    }
  }
  if (model)
    for (const tuning::Line& line : lines) model->push(line, status);
  for (auto [code, framing_error] : heard) m_uart.received(code, framing_error);
  if (!heard.empty()) m_machine.wake();
}

tuning::Status SoundUnit::tuning_status_locked() const {
  tuning::Status s;
  modem::TuneReport r = m_demod->tune();
  s.mark_hz = r.mark_hz;
  s.space_hz = r.space_hz;
  s.snr_db = r.snr_db;
  s.squelch_open = m_demod->squelch_open();
  const bool deaf = (m_mcr & kMcrRts) || m_format.baud <= 0;
  s.afc = deaf ? tuning::AfcState::Off : r.locked ? tuning::AfcState::Locked : tuning::AfcState::Searching;
  if (deaf) s.squelch_open = false;
  return s;
}

void SoundUnit::attach_tuning(tuning::TuningModel* model) {
  tuning::TuningModel* old;
  {
    std::lock_guard g(m_lock);
    old = std::exchange(m_tuning, model);
    m_tap.reset();
    if (m_tuning && m_demod)
      m_tap = std::make_unique<tuning::SpectrumTap>(m_demod->sample_rate(), m_tuning->span(), tuning::kBins);
  }
  // Outside the lock: a click being handed on holds the model's lock and
  // wants the unit's.
  if (old && old != model) old->detach(this);
  if (model && model != old) model->attach(this);
}

void SoundUnit::retune(double centre_hz) {
  std::lock_guard g(m_lock);
  const double half = m_settings.shift_hz / 2;
  const double centre = std::clamp(centre_hz, tuning::kLowestHz + half, tuning::kHighestHz - half);
  modem::ModemSettings moved = m_settings;
  moved.mark_hz += centre - modem::centre_hz(m_settings);
  if (moved == m_settings) return;
  m_settings = moved;
  if (m_demod) m_demod->reconfigure(m_settings, m_format);
  m_output_retune = true;
  retune_output_locked();
}

void SoundUnit::retune_output_locked() {
  if (!m_output_retune || !m_mod) return;
  // A code on the line, the carrier or the Morse tone keep their tones
  // until the output is quiet.
  if (sounding_locked() || m_tail_left > 0) return;
  m_mod->reconfigure(m_settings, m_format);
  m_output_retune = false;
}

modem::ModemSettings SoundUnit::settings() const {
  std::lock_guard g(m_lock);
  return m_settings;
}

bool SoundUnit::sounding_locked() const {
  return (m_mcr & (kMcrRts | kMcrDtr)) || m_in_flight > 0 || (m_mod && !m_mod->ready());
}

void SoundUnit::playback(float* out, size_t n) {
  size_t at = 0;
  while (at < n) {
    int gone = 0;
    {
      std::lock_guard g(m_lock);
      if (!m_mod) {
        std::fill(out + at, out + n, 0.0f);
        return;
      }
      retune_output_locked();
      const size_t from = at;
      while (at < n && gone == 0) {
        if (m_in_flight > 0) {
          // A sample at a time while a code is on the line, so that it is
          // reported gone at the sample where its last stop bit ends.
          m_mod->render(out + at, 1);
          ++at;
          if (m_mod->ready()) gone = std::exchange(m_in_flight, 0);
        } else {
          m_mod->render(out + at, n - at);
          at = n;
        }
      }
      double tail = kTailSeconds * m_mod->sample_rate();
      m_tail_left = sounding_locked() ? tail : std::max(0.0, m_tail_left - static_cast<double>(at - from));
      retry_keying_locked(at - from);
    }
    if (gone == 0) break;
    report_sent(gone);
    // The program answers the empty transmitter with its next code at
    // once: give it a moment, so that the code follows without a gap.
    std::unique_lock g(m_lock);
    m_code_sent.wait_for(g, kNextCodeWait, [&] { return m_in_flight > 0 || !(m_mcr & kMcrRts) || m_stopped; });
  }
}

void SoundUnit::retry_keying_locked(size_t rendered) {
  if (!m_keyed || !m_ptt) return;
  m_since_retry += static_cast<double>(rendered);
  if (m_since_retry < kKeyingRetrySeconds * m_mod->sample_rate()) return;
  m_since_retry = 0;
  // Calls the push-to-talk directly, because key_locked() does nothing while m_keyed is already
  // true.
  if (!m_ptt->problem().empty()) m_ptt->set(true);
}

bool SoundUnit::on_air() const {
  std::lock_guard g(m_lock);
  return sounding_locked() || m_tail_left > 0;
}

bool SoundUnit::listening() const {
  std::lock_guard g(m_lock);
  return m_mcr & kMcrOut2;
}

void SoundUnit::output_idle() {
  std::lock_guard g(m_lock);
  // Checked again under the lock, as RTS may have risen since the driver stopped; the transmitter
  // then stays keyed.
  if (!sounding_locked() && m_tail_left <= 0) key_locked(false);
}

void SoundUnit::set_output_lost(bool lost) {
  std::lock_guard g(m_lock);
  m_output_lost = lost;
  if (lost) {
    key_locked(false);
  } else if (m_mcr & kMcrRts) {
    key_locked(true);
  }
}

void SoundUnit::set_sound_problem(const std::string& text) {
  {
    std::lock_guard g(m_lock);
    // Only a changed text wakes the program, so a driver may repeat the same report at little
    // cost.
    if (text == m_sound_problem) return;
    m_sound_problem = text;
  }
  m_machine.wake();
}

modem::TuneReport SoundUnit::tune() const {
  std::lock_guard g(m_lock);
  return m_demod ? m_demod->tune() : modem::TuneReport{};
}

void SoundUnit::report_sent(int codes) {
  for (int i = 0; i < codes; ++i) m_uart.transmitted();
  if (codes > 0) m_machine.wake();
}

}  // namespace zt
