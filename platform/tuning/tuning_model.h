#pragma once
// The tuning display of the sound-card terminal unit as every front end
// shows it: the model behind the terminal's rows below the PC screen and a
// window's panel alike. It holds the waterfall (the newest lines of the
// received spectrum across a span of audio), the receiver's status (the
// mark and space tones in use, signal to noise, the frequency control, the
// squelch) and the one action the display offers: a click on a frequency
// puts the centre of the signal there.
//
// The sound unit feeds it (source side): it attaches itself while its line
// is open, pushes a spectrum line about eight times a second with the
// status of that moment, and retunes when a front end clicks. A front end
// (display side) shows the display while a source is attached, reads the
// newest lines resampled to its own width (columns of text, pixels of a
// panel) and the status, and hands clicks on. Frequencies map to columns
// linearly: column c of n covers span.low + c .. span.low + (c + 1) times
// (span.high - span.low) / n.
//
// Thread-safe: the source pushes from its capture thread, a front end reads
// and clicks from its own. attach() and detach() come from the thread that
// opens and closes the line; detach() waits for a click being handed on,
// so that a source is never called once it has detached.
#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace zt::tuning {

// The band the display covers, in Hz.
struct Span {
  double low_hz = 300;
  double high_hz = 3000;
  bool operator==(const Span&) const = default;
};

// The narrowest span a host setting may give, in Hz.
constexpr double kMinSpanHz = 200;
// The widest: the band a sound-card terminal unit's tones may be set in.
constexpr double kLowestHz = 300, kHighestHz = 3000;

// The frequency control's state as the status row shows it.
enum class AfcState : uint8_t {
  Off,        // the receiver hears nothing (the transmitter is keyed, or no line speed is set)
  Searching,  // no signal found near the set tones yet
  Locked,     // a signal is heard and the filters follow it
};

// What the status row shows.
struct Status {
  double mark_hz = 0;   // the tones the demodulator uses (measured once a signal is found)
  double space_hz = 0;
  double snr_db = -99;  // signal to noise in 3 kHz; kNoSnr and below: none measured
  AfcState afc = AfcState::Off;
  bool squelch_open = false;
  bool operator==(const Status&) const = default;
};
constexpr double kNoSnr = -90;

// One line of the waterfall: intensity 0 (the noise floor and below) to 255
// by bin, kBins bins evenly across the span, lowest frequency first.
constexpr int kBins = 1024;
using Line = std::array<uint8_t, kBins>;

// The newest lines of the waterfall at a front end's width.
struct Picture {
  int columns = 0;
  int lines = 0;
  // Lines pushed in all when it was taken: picture line i is line
  // (newest - 1 - i) of the whole history, so a front end that scrolls
  // its waterfall sees how far it moved since the last picture.
  uint64_t newest = 0;
  // lines x columns intensities, the newest line first; 0 where no line
  // has been pushed yet.
  std::vector<uint8_t> levels;
  uint8_t at(int line, int column) const { return levels[static_cast<size_t>(line * columns + column)]; }
};

// The side that feeds the model: the sound-card terminal unit.
class TuningSource {
 public:
  virtual ~TuningSource() = default;
  // Puts the centre of the signal (mark plus half the shift, the middle of
  // the two tones) on hz; the frequency control follows from there. Called
  // from a front end's thread.
  virtual void retune(double centre_hz) = 0;
};

class TuningModel {
 public:
  // Lines kept: more than any front end shows (two a text row).
  static constexpr int kHistory = 512;

  // span: as the host setting gives it (already checked).
  explicit TuningModel(Span span = {});
  TuningModel(const TuningModel&) = delete;
  TuningModel& operator=(const TuningModel&) = delete;

  const Span& span() const { return m_span; }

  // ---- source side ----
  // Starts showing the display for the source; the history starts afresh.
  void attach(TuningSource* source);
  // Stops showing it, if the source is the one attached.
  void detach(TuningSource* source);
  // Adds a line of the waterfall, with the status of its moment.
  void push(const Line& line, const Status& status);
  // Changes the status alone.
  void set_status(const Status& status);

  // ---- display side ----
  // Returns whether the display is to be shown: a source is attached.
  bool shown() const;
  // Returns a number that changes whenever something shown changes (a
  // line, the status, shown()); a front end with nothing new skips its
  // drawing.
  uint64_t version() const;
  Status status() const;
  // Returns the newest `lines` lines at `columns` columns: each column
  // holds the strongest bin it covers, so that a narrow tone stays visible
  // at any width.
  Picture picture(int columns, int lines) const;
  // Returns the frequency at the middle of a column.
  double column_hz(int column, int columns) const;
  // Returns the column a frequency falls in, or -1 outside the span.
  int column_of(double hz, int columns) const;
  // A click on a column: puts the signal's centre on the column's
  // frequency. Returns that frequency, or 0 when no source is attached.
  double click(int column, int columns);

  // Called after each change of what is shown (a push, a new status,
  // attach(), detach()), from the thread that made it and without the
  // model's own locks held, so that a front end that sleeps until told can
  // wake itself. May be set or cleared (null) at any time: once it returns,
  // the previous hook is not running and is never called again.
  void set_on_change(std::function<void()> hook);

 private:
  void changed();

  const Span m_span;
  std::mutex m_hook_lock;  // the hook, while it is called
  std::function<void()> m_on_change;

  std::mutex m_source_lock;  // the source, while a click is handed on
  TuningSource* m_source = nullptr;

  mutable std::mutex m_lock;  // everything below
  bool m_shown = false;
  uint64_t m_version = 0;
  Status m_status;
  std::vector<Line> m_history;  // a ring of kHistory lines
  uint64_t m_pushed = 0;        // lines pushed since the source attached
};

// The scale row: labels in Hz centred on their columns, a tick every
// 100 Hz where there is room, and where the mark and space tones are.
struct ScaleRow {
  std::string text;       // `columns` ASCII characters
  int mark_column = -1;   // -1: outside the span
  int space_column = -1;
};
ScaleRow scale_row(const TuningModel& model, const Status& status, int columns);

// The status row: the mark and space tones, the signal-to-noise ratio, the
// frequency control and the squelch, each field in its own place, and the
// span where the row is wide enough; `columns` ASCII characters.
std::string status_text(const TuningModel& model, const Status& status, int columns);

// The names of the frequency control's states as the status row shows them.
const char* afc_name(AfcState afc);

}  // namespace zt::tuning
