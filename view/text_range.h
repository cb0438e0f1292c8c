#pragma once
// A stretch of text in one of the buffers, read by offset from its first
// byte: the pix buffer, the receive buffer from its oldest character to its
// write position, or the block chosen in the receive buffer. In the receive
// buffer a range that passes position 65,500 goes on at position 0.
#include <cstdint>

namespace zt {

struct Program;

struct TextRange {
  const uint8_t* data = nullptr;
  uint32_t start = 0;   // position of the first byte
  uint32_t length = 0;  // bytes in the range
  uint32_t ring = 0;    // positions in the ring (65,501), 0 for a plain buffer

  // Returns the byte at an offset from the first (below length).
  uint8_t at(uint32_t i) const {
    uint32_t pos = start + i;
    if (ring && pos >= ring) pos -= ring;
    return data[pos];
  }
  // Returns the part from offset `from` up to, not including, `to`.
  TextRange part(uint32_t from, uint32_t to) const {
    TextRange r = *this;
    r.start = start + from;
    if (ring && r.start >= ring) r.start -= ring;
    r.length = to - from;
    return r;
  }
  // Copies the range, in order, to out (length bytes).
  void copy_to(uint8_t* out) const {
    for (uint32_t i = 0; i < length; ++i) out[i] = at(i);
  }
};

// Returns the pix buffer's text.
TextRange pix_text(const Program& p);
// Returns the receive buffer's text, oldest character first.
TextRange recv_text(const Program& p);

// Returns true with *out set to the chosen block in the receive buffer,
// from its start position up to, not including, its end position.
// Otherwise false after its notice in the menu area (error tone, key
// wait): " BLOCK HAS NOT BEEN MARKED - FUNCTION
// UNUSABLE " when no block is chosen or its marks no longer lie in the
// kept text (the buffer wrapped over them, or was cleared or shortened),
// " BLOCK PRINTING WORKS -ONLY- WITH RECEIVE BUFF " for a block in the
// XMIT_SENT_PTR ring. The notice goes over the page as it stands when
// `over_page` is set (print mode), else on a cleared body (the load menu).
bool recv_block(Program& p, TextRange* out, bool over_page);

}  // namespace zt
