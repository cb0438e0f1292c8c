// Hands characters to the code layer. Until the code layer's header is in
// the tree, a plain stand-in sends the 7-bit character as its own code.
#include "transmit/send_codes.h"

#include "frame/program.h"
#include "link/serial.h"

#if __has_include("link/codes.h")
#include "link/codes.h"
#define ZT_HAVE_CODES 1
#endif

namespace zt {

void tx_char(Program& p, uint8_t ch) {
#ifdef ZT_HAVE_CODES
  transmit_char(p, ch);
#else
  transmit_code(p, ch & 0x7F);
#endif
}

void tx_newline(Program& p) {
#ifdef ZT_HAVE_CODES
  send_newline(p);
#else
  transmit_code(p, '\r');
  transmit_code(p, '\r');
  transmit_code(p, '\n');
#endif
}

}  // namespace zt
