// Sending the date and time and the message ports from type mode.
#include "transmit/send_ports.h"

#include <cstdio>

#include "frame/program.h"
#include "frame/status.h"
#include "frame/terminal.h"
#include "frame/typing.h"
#include "link/codes.h"
#include "link/cwid.h"
#include "transmit/send_char.h"

namespace zt {

// Departure: the zone comes from zone_text(), which says "UTC" while the
// clock runs on UTC (the host setting time = utc), where the letter and
// the daylight-time setting would name a local zone the clock is not in.
void format_date_time(const Program& p, char out[64]) {
  DosDate d = p.pf.clock.dos_date();
  DosTime t = p.pf.clock.dos_time();
  char zone[4];
  std::snprintf(out, 64, " %.2d/%.2d/%.2d  %.2d:%.2d:%.2d %s ", d.month % 100, d.day % 100, d.year % 100,
                t.hour % 100, t.minute % 100, t.second % 100, zone_text(p, zone));
}

void send_date_time(Program& p) {
  char text[64];
  format_date_time(p, text);
  for (const char* s = text; *s; ++s) {
    uint8_t ch = baudot_case(p, static_cast<uint8_t>(*s));
    if (ch == ' ' && p.tx.column == 1) continue;
    send_printable(p, ch);
    terminal_pass(p);
  }
}

bool send_message_port(Program& p, uint8_t mark) {
  int n = mark - kMarkPort0;
  if (n < 0 || n >= kPortCount || !p.buf.ports) return false;
  // Departure: a port whose marks lead back to a port already being sent
  // (itself, or a port that called it) would be sent without end, and would
  // nest without bound. Such a mark is skipped, and nesting stops at
  // kMaxPortDepth in any case; ten distinct ports never need more.
  uint16_t bit = static_cast<uint16_t>(1u << n);
  if ((p.tx.port_chain & bit) || p.tx.port_depth >= kMaxPortDepth) return false;

  const PortRecord& port = p.buf.ports[n];
  int length = port.length();
  if (length == 0) return false;
  p.tx.port_chain |= bit;
  ++p.tx.port_depth;
  bool stopped = false;
  for (int i = 0; i < length && !stopped; ++i) {
    uint8_t ch = baudot_case(p, port.text()[i]);
    if (ch == '\r') {
      ticker_show(p, kTickerCr);
      identify_if_due(p);
      transmit_char(p, ch);
      store_sent(p, ch);
      count_sent(p, ch);
      echo_sent(p, ch);
      p.tx.column = 1;
    } else if (ch == '\n') {
      // The LF takes the same road as the CR before it (ring, window, echo),
      // so that the echo and the ring show the port's lines as sent.
      emit_char(p, ch);
    } else if (ch == kMarkDateTime) {
      send_date_time(p);
    } else if (ch == kMarkBell) {
      ticker_show(p, kTickerBell);
      transmit_char(p, ch);
    } else if (ch >= kMarkPort0 && ch < kMarkPort0 + kPortCount) {
      stopped = send_message_port(p, ch);
      if (stopped) break;
    } else if (ch >= 32 && ch <= 126) {
      send_printable(p, ch);
    }
    terminal_pass(p);
    clock_update(p);
    if (p.term.return_request) {
      // Departure: the request is left set rather than cleared here, so that
      // the sending step ends the transmission and returns to receive, which
      // is what F2 twice during a port asks for.
      send_cr_lfs_shown(p, 2);
      stopped = true;
    }
  }
  --p.tx.port_depth;
  p.tx.port_chain &= static_cast<uint16_t>(~bit);
  return stopped;
}

}  // namespace zt
