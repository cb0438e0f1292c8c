// Sending the marked block (Shift-F8 in type or break mode) from one of the
// two rings.
#include "console/screen.h"
#include "frame/program.h"
#include "frame/status.h"
#include "frame/terminal.h"
#include "frame/typing.h"
#include "link/codes.h"
#include "link/cwid.h"
#include "link/dosio.h"
#include "transmit/send_char.h"
#include "transmit/typemode.h"

namespace zt {

namespace {

// One block character. The block is not stored in the XMIT_SENT_PTR ring
// (it may be that ring itself), but it counts against the call sign and is
// echoed like every sent character.
void send_block_char(Program& p, uint8_t ch) {
  if (ch == '\r') {
    ticker_show(p, kTickerCr);
    identify_if_due(p);
    transmit_char(p, ch);
    count_sent(p, ch);
    echo_sent(p, ch);
    p.tx.column = 1;
  } else if (ch == 7) {
    ticker_show(p, kTickerBell);
    transmit_char(p, ch);
    echo_sent(p, ch);
  } else if (ch == '\n') {
    ticker_show(p, kTickerLf);
    transmit_char(p, ch);
    count_sent(p, ch);
    echo_sent(p, ch);
  } else if (ch >= 32 && ch <= 126) {
    if (p.tx.column > 79) {
      ticker_show(p, kTickerCr);
      identify_if_due(p);
      transmit_char(p, '\r');
      ticker_show(p, kTickerLf);
      transmit_char(p, '\n');
      echo_sent(p, '\r');
      echo_sent(p, '\n');
      p.tx.column = 1;
      if (ch == ' ') return;
    }
    ticker_show(p, ch);
    transmit_char(p, ch);
    ++p.tx.column;
    count_sent(p, ch);
    echo_sent(p, ch);
  }
}

}  // namespace

void send_marked_block(Program& p, int which) {
  // The block as it was chosen: the passes between its characters may
  // clear or choose blocks (F6 R, block mode), and a walk to an end mark
  // cleared meanwhile went on through the rest of the ring, text that was
  // never marked.
  const BlockChoice b = p.tx.block;
  const uint8_t* data = which == 1 ? p.buf.sent.data.get() : p.buf.recv.data.get();
  uint16_t last = which == 1 ? kXmitSentLast : kRecvLast;
  if (b.buffer == 0 || !data || b.start > last || b.end > last) return;

  // Departure: the block goes out in the transmit state of a port sent
  // from type or break mode, so that the passes between its characters
  // refuse Shift-F3, Shift-F7 and Shift-F8 as they do during a port: in
  // the state of type mode itself a second Shift-F8 sent the whole block
  // again in the middle of the first, and Shift-F3 a pix.
  int saved_tx = p.term.tx_state;
  p.term.tx_state = kTxPort;
  uint16_t pos = b.start;
  for (;;) {
    send_block_char(p, baudot_case(p, data[pos] & 0x7F));
    put_entry_cursor(p);
    terminal_pass(p);
    clock_update(p);
    if (p.term.return_request) {
      send_cr_lfs_shown(p, 2);
      break;
    }
    if (pos == b.end) break;
    pos = pos >= last ? 0 : static_cast<uint16_t>(pos + 1);
    if (pos == b.start) {
      // The walk came round the whole ring to the start mark again.
      p.tx.block = BlockChoice{};
      break;
    }
  }
  p.term.tx_state = saved_tx;
  p.buf.type.cursor_row = 24;
}

}  // namespace zt
