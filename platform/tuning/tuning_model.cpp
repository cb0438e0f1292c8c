// The tuning display's model: the waterfall's history, the status, the
// mapping of frequencies to a front end's columns, the click that retunes,
// and the texts of the scale and status rows.
#include "platform/tuning/tuning_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zt::tuning {

TuningModel::TuningModel(Span span) : m_span(span) {}

// Waits for a hook that is running, since changed() calls it under the same lock. The hook must
// therefore not call this, or anything that ends in changed(), from its own thread: the mutex is
// not recursive.
void TuningModel::set_on_change(std::function<void()> hook) {
  std::lock_guard h(m_hook_lock);
  m_on_change = std::move(hook);
}

void TuningModel::changed() {
  std::lock_guard h(m_hook_lock);
  if (m_on_change) m_on_change();
}

void TuningModel::attach(TuningSource* source) {
  {
    // Lock order is m_source_lock before m_lock, here and in detach(); taking them the other way
    // round elsewhere could deadlock.
    std::lock_guard s(m_source_lock);
    m_source = source;
    std::lock_guard g(m_lock);
    m_shown = source != nullptr;
    // The ring gets its full size here, not in the constructor, so it is empty until the first
    // attach.
    m_history.assign(kHistory, Line{});
    m_pushed = 0;
    m_status = Status{};
    ++m_version;
  }
  changed();
}

void TuningModel::detach(TuningSource* source) {
  {
    std::lock_guard s(m_source_lock);
    // A late detach from a source that has already been replaced must not hide its successor's
    // display.
    if (m_source != source || !source) return;
    m_source = nullptr;
    std::lock_guard g(m_lock);
    m_shown = false;
    ++m_version;
  }
  changed();
}

void TuningModel::push(const Line& line, const Status& status) {
  {
    std::lock_guard g(m_lock);
    // Drops a line that arrives after detach(), and keeps the modulo index below from reaching
    // into a ring not yet allocated.
    if (!m_shown) return;
    m_history[m_pushed % kHistory] = line;
    ++m_pushed;
    m_status = status;
    ++m_version;
  }
  // The inner block has released m_lock by now, so the hook may call version(), status() or
  // picture().
  changed();
}

void TuningModel::set_status(const Status& status) {
  {
    std::lock_guard g(m_lock);
    // An unchanged status leaves the version alone and wakes nobody.
    if (status == m_status) return;
    m_status = status;
    ++m_version;
  }
  changed();
}

bool TuningModel::shown() const {
  std::lock_guard g(m_lock);
  return m_shown;
}

uint64_t TuningModel::version() const {
  std::lock_guard g(m_lock);
  return m_version;
}

Status TuningModel::status() const {
  std::lock_guard g(m_lock);
  return m_status;
}

Picture TuningModel::picture(int columns, int lines) const {
  Picture p;
  p.columns = std::max(0, columns);
  p.lines = std::max(0, lines);
  p.levels.assign(static_cast<size_t>(p.columns) * static_cast<size_t>(p.lines), 0);
  if (p.columns == 0) return p;
  // The bins each column covers: [first[c], first[c + 1]), at least one.
  std::vector<int> first(static_cast<size_t>(p.columns) + 1);
  // At 80 columns first[1] is 12, so column 0 takes bins 0 to 11. Above 1024 columns neighbouring
  // entries can be equal, and the column then takes the single bin at its start.
  for (int c = 0; c <= p.columns; ++c) first[c] = static_cast<int>(static_cast<int64_t>(c) * kBins / p.columns);
  std::lock_guard g(m_lock);
  p.newest = m_pushed;
  const int have = static_cast<int>(std::min<uint64_t>(m_pushed, static_cast<uint64_t>(kHistory)));
  for (int i = 0; i < p.lines && i < have; ++i) {
    // After 513 pushes the newest line is in slot 0, having overwritten the oldest, and i = 511
    // reads slot 1.
    const Line& line = m_history[(m_pushed - 1 - static_cast<uint64_t>(i)) % kHistory];
    uint8_t* out = p.levels.data() + static_cast<size_t>(i) * static_cast<size_t>(p.columns);
    for (int c = 0; c < p.columns; ++c) {
      int from = first[c], to = std::max(first[c + 1], from + 1);
      out[c] = *std::max_element(line.begin() + from, line.begin() + std::min(to, kBins));
    }
  }
  return p;
}

double TuningModel::column_hz(int column, int columns) const {
  if (columns <= 0) return m_span.low_hz;
  return m_span.low_hz + (column + 0.5) * (m_span.high_hz - m_span.low_hz) / columns;
}

int TuningModel::column_of(double hz, int columns) const {
  if (columns <= 0 || hz < m_span.low_hz || hz > m_span.high_hz) return -1;
  int c = static_cast<int>(std::floor((hz - m_span.low_hz) * columns / (m_span.high_hz - m_span.low_hz)));
  // The top of the span itself computes to `columns`, one too far, and belongs to the last column.
  return std::min(c, columns - 1);
}

double TuningModel::click(int column, int columns) {
  if (columns <= 0 || column < 0 || column >= columns) return 0;
  double hz = column_hz(column, columns);
  // Held through retune() so that detach() cannot return while the source is being called.
  // retune() must not call attach(), detach() or click() on this model; m_lock is free, so it may
  // read or set the status.
  std::lock_guard s(m_source_lock);
  if (!m_source) return 0;
  m_source->retune(hz);
  return hz;
}

ScaleRow scale_row(const TuningModel& model, const Status& status, int columns) {
  ScaleRow row;
  if (columns <= 0) return row;
  row.text.assign(static_cast<size_t>(columns), ' ');
  const Span& span = model.span();
  const double cols_per_hz = columns / (span.high_hz - span.low_hz);
  // Labels at the roundest step that leaves room for the widest label
  // ("3000") and two blanks; ticks every 100 Hz where they are 3 columns
  // or more apart.
  double step = 1000;
  // At 80 columns over 300 to 3000 Hz a column is 33.75 Hz: 200 Hz spans only 5.9 columns, so the
  // labels step by 500, and 100 Hz spans 2.96, so there are no ticks.
  for (double s : {100.0, 200.0, 500.0, 1000.0}) {
    if (s * cols_per_hz >= 6) {
      step = s;
      break;
    }
  }
  if (100 * cols_per_hz >= 3) {
    for (double hz = std::ceil(span.low_hz / 100) * 100; hz <= span.high_hz; hz += 100) {
      int c = model.column_of(hz, columns);
      if (c >= 0) row.text[c] = '.';
    }
  }
  // Found before the labels are laid out, which must avoid them, but drawn last, over ticks and
  // blanks.
  row.mark_column = model.column_of(status.mark_hz, columns);
  row.space_column = model.column_of(status.space_hz, columns);
  for (double hz = std::ceil(span.low_hz / step) * step; hz <= span.high_hz; hz += step) {
    int c = model.column_of(hz, columns);
    if (c < 0) continue;
    std::string label = std::to_string(static_cast<int>(hz));
    int at = c - static_cast<int>(label.size()) / 2;
    // Keeps labels near either edge whole: "300" centred on column 0 would start at -1 and is
    // moved to 0.
    at = std::clamp(at, 0, std::max(0, columns - static_cast<int>(label.size())));
    const int end = at + static_cast<int>(label.size());
    // A tone's marker inside a label would make another number of it
    // ("2S00"): the marker stays, the label is left out.
    auto inside = [&](int column) { return column >= at && column < end; };
    if (inside(row.mark_column) || inside(row.space_column)) continue;
    for (size_t i = 0; i < label.size() && at + static_cast<int>(i) < columns; ++i) row.text[at + i] = label[i];
  }
  if (row.space_column >= 0) row.text[row.space_column] = 'S';
  // Written after the space marker, so M shows where both tones share a column.
  if (row.mark_column >= 0) row.text[row.mark_column] = 'M';
  return row;
}

const char* afc_name(AfcState afc) {
  switch (afc) {
    case AfcState::Off: return "OFF";
    case AfcState::Searching: return "SEARCHING";
    case AfcState::Locked: return "LOCKED";
  }
  return "";
}

std::string status_text(const TuningModel& model, const Status& status, int columns) {
  if (columns <= 0) return {};
  char snr[16];
  if (status.snr_db <= kNoSnr) std::snprintf(snr, sizeof snr, "--");
  else std::snprintf(snr, sizeof snr, "%+d DB", static_cast<int>(std::lround(std::clamp(status.snr_db, -99.0, 99.0))));
  char text[128];
  // Fixed places, so that a field that changes moves no other.
  std::snprintf(text, sizeof text, " MARK %4d HZ   SPACE %4d HZ   SNR %-6s   AFC %-9s   SQUELCH %s",
                static_cast<int>(std::lround(std::clamp(status.mark_hz, 0.0, 9999.0))),
                static_cast<int>(std::lround(std::clamp(status.space_hz, 0.0, 9999.0))), snr, afc_name(status.afc),
                status.squelch_open ? "OPEN" : "SHUT");
  std::string s = text;
  char span[32];
  std::snprintf(span, sizeof span, "%d-%d HZ ", static_cast<int>(std::lround(model.span().low_hz)),
                static_cast<int>(std::lround(model.span().high_hz)));
  // The fields take 73 characters and "300-3000 HZ " takes 12; with at least 3 blanks between, the
  // span appears from 88 columns up, set against the right edge.
  if (static_cast<int>(s.size() + 3 + std::char_traits<char>::length(span)) <= columns)
    s += std::string(static_cast<size_t>(columns) - s.size() - std::char_traits<char>::length(span), ' ') + span;
  // Cuts the text on a narrow row and pads it on a wide one, so the result has exactly `columns`
  // characters.
  s.resize(static_cast<size_t>(columns), ' ');
  return s;
}

}  // namespace zt::tuning
