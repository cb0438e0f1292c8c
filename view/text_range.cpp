#include "view/text_range.h"

#include "frame/program.h"
#include "view/menu_area.h"

namespace zt {

namespace {

constexpr uint32_t kRecvRing = kRecvLast + 1;  // positions 0..65,500

// Returns how far a position lies after the oldest kept character.
uint32_t from_oldest(const RecvBuffer& r, uint32_t pos) {
  return (pos + kRecvRing - r.oldest_pos) % kRecvRing;
}

}  // namespace

TextRange pix_text(const Program& p) { return TextRange{p.buf.pix.get(), 0, p.buf.pix_length, 0}; }

TextRange recv_text(const Program& p) {
  const RecvBuffer& r = p.buf.recv;
  return TextRange{r.data.get(), r.oldest_pos, from_oldest(r, r.write_pos), kRecvRing};
}

bool recv_block(Program& p, TextRange* out, bool over_page) {
  auto notice = [&p, over_page](const char* text) {
    if (over_page) menu_notice_over(p, text);
    else menu_notice(p, text);
  };
  const BlockChoice& b = p.tx.block;
  if (b.buffer == 1) {
    notice(" BLOCK PRINTING WORKS -ONLY- WITH RECEIVE BUFF ");
    return false;
  }
  const RecvBuffer& r = p.buf.recv;
  uint32_t kept = from_oldest(r, r.write_pos);
  uint32_t first = from_oldest(r, b.start), last = from_oldest(r, b.end);
  // Departure: marks that no longer lie in the kept text (the buffer was
  // cleared or shortened under them) count as no block, so that nothing
  // reads characters that are gone.
  bool marked = b.buffer == 2 && b.start <= kRecvLast && b.end <= kRecvLast;
  if (!marked || first >= kept || last >= kept || last < first) {
    notice(" BLOCK HAS NOT BEEN MARKED - FUNCTION UNUSABLE ");
    return false;
  }
  // Print mode and the load menu take the block up to, not including, its
  // end position, where block mode's save and Shift-F8 include it.
  *out = TextRange{r.data.get(), b.start, last - first, kRecvRing};
  return true;
}

}  // namespace zt
